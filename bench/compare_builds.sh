#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# compare_builds.sh OLD NEW [GEN] - runs two builds of beamcorr on the same
# inputs and fails on any difference in the output file, standard output,
# standard error or exit status. The inputs: the shipped example, generated
# workloads of several seeds and both shapes (GEN: a built bench/workload_gen,
# default build/bench/workload_gen; RECORDS and ENTRIES set their size, SEEDS
# the seeds, WORKLOADS the shapes, default "plain mixed"), and every file of STRESS_DIR (default: none) as a reflection file
# against the shipped beam table and as a beam table against the shipped
# reflection file. Used before and after a change that must not change
# behaviour.
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
gen=${3:-$root/build/bench/workload_gen}
work=$(mktemp -d "${TMPDIR:-/tmp}/beamcorr-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
cases=0
differences=0

# run_case NAME FOLDER REFLECTIONS BEAM: both builds in copies of FOLDER.
run_case() {
  local name=$1 folder=$2 reflections=$3 beam=$4 side
  for side in old new; do
    # Both builds run in the same folder, so that the absolute names in
    # their reports are the same; each side's results are moved aside after.
    rm -rf "$work/run" "$work/$side" && cp -r "$folder" "$work/run"
    local binary=$old
    [ "$side" = new ] && binary=$new
    (cd "$work/run" && printf '%s\n%s\n%s\n' "$reflections" "$beam" out.fos | "$binary" >stdout 2>stderr;
     echo $? >status) || true
    # The stack trace's addresses differ between two builds: compare the report lines only.
    sed -i '/^Image  /,$d' "$work/run/stderr"
    mv "$work/run" "$work/$side"
  done
  cases=$((cases + 1))
  if ! diff -r "$work/old" "$work/new" >/dev/null; then
    differences=$((differences + 1))
    echo "DIFFERENT: $name"
    diff -r "$work/old" "$work/new" | head -n 20 || true
  fi
}

mkdir -p "$work/example"
cp "$root/examples/sample.fos" "$root/examples/beam.dat" "$work/example/"
run_case example "$work/example" sample.fos beam.dat

for seed in ${SEEDS:-1 2 3 4}; do
  for shape in ${WORKLOADS:-plain mixed}; do
    mkdir -p "$work/$shape$seed"
    "$gen" --"$shape" "${RECORDS:-20000}" "${ENTRIES:-20000}" "$work/$shape$seed" "$seed" >/dev/null
    run_case "$shape workload, seed $seed" "$work/$shape$seed" bench.fos bench.beam
  done
done

if [ -n "${STRESS_DIR:-}" ]; then
  for file in "$STRESS_DIR"/*; do
    mkdir -p "$work/stress"
    rm -rf "$work/stress"/* && cp "$file" "$work/stress/in" && cp "$root/examples/beam.dat" "$root/examples/sample.fos" "$work/stress/"
    run_case "$(basename "$file") as reflections" "$work/stress" in beam.dat
    run_case "$(basename "$file") as beam table" "$work/stress" sample.fos in
  done
fi
echo "$cases runs compared, $differences different"
[ "$differences" -eq 0 ]
