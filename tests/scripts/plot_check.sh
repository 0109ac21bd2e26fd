#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# plot_check.sh BINARY SOURCE_DIR - the pictures of --plot are well-formed XML
# (xmllint --noout) and render (rsvg-convert): the shipped example's, one of
# a reflection file whose name holds the characters XML reserves and a byte
# that is not UTF-8, and one of 100000 rows against 100000 beam entries, which
# must stay within 300 KB. Skipped (status 77) when either tool is missing.
set -euo pipefail
binary=$1
source_dir=$2
for tool in xmllint rsvg-convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

check() {  # check FILE.svg: well-formed, renders, and its size
  xmllint --noout "$1"
  rsvg-convert "$1" -o "$1.png"
  [ -s "$1.png" ] || { echo "rsvg-convert made no picture of $1" >&2; exit 1; }
  echo "$1: $(wc -c < "$1") bytes, well-formed, renders"
}

cp "$source_dir"/examples/sample.fos "$source_dir"/examples/beam.dat "$source_dir"/examples/expected.fos .
"$binary" --plot example.svg sample.fos beam.dat corrected.fos
cmp corrected.fos expected.fos
check example.svg

odd=$(printf 'a <&"\047\351.fos')
cp sample.fos "$odd"
printf 'key factor\n0.7 1.5\n1.2 abc\n1e99 2\n' > odd.dat
"$binary" --plot odd.svg "$odd" odd.dat odd.fos
check odd.svg

awk 'BEGIN {
  for (i = 0; i < 100000; ++i) printf "%.6f %.6f\n", 0.5 + 1.5 * i / 100000, 1 + (i % 7) / 4 + (i == 50000) * 9 > "big.dat"
  print "NREF" > "big.fos"; print 100000 > "big.fos"
  for (i = 0; i < 100000; ++i) printf "%d 1 1 100 0 1 %d %.4f 0 0\n", i % 60, i, 0.45 + (i * 7919 % 100000) / 60606 > "big.fos"
}'
"$binary" --plot big.svg big.fos big.dat big.out
check big.svg
size=$(wc -c < big.svg)
[ "$size" -le 307200 ] || { echo "big.svg is $size bytes, more than 300 KB" >&2; exit 1; }
