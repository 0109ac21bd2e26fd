# SPDX-License-Identifier: MIT
# prepare_workload.sh - sourced by the whole-run benchmarks from the top of
# the checkout:
#
#   . bench/prepare_workload.sh NAME [each]
#
# sets root (the checkout), build (BUILD_DIR, default build-bench), records
# (RECORDS, default 100000) and entries (ENTRIES, default 100000); then
# builds beamcorr and the workload generator (Release) and the floor program
# bench/baseline.c in $build, makes a new folder $work, named after NAME and
# removed when the script exits, and writes a workload of $records records
# against $entries beam entries (bench.fos, bench.beam, dialogue.txt) into it,
# of the shape WORKLOAD (plain, the default, or mixed: bench/workload_gen.cpp).
# With "each", no workload is written; the caller writes its own with
# generate_workload SHAPE FOLDER.
root=$PWD
build=${BUILD_DIR:-$root/build-bench}
records=${RECORDS:-100000}
entries=${ENTRIES:-100000}

echo "== build (Release) in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBEAMCORR_BENCH=ON >/dev/null
cmake --build "$build" --target beamcorr workload_gen -j2 >/dev/null
cc -O2 -o "$build/baseline" bench/baseline.c

generate_workload() {
  echo "== $1 workload: $records records, $entries beam entries in $2"
  "$build/bench/workload_gen" --"$1" "$records" "$entries" "$2" ${SEED:+"$SEED"}
}

work=$(mktemp -d "${TMPDIR:-/tmp}/beamcorr-$1.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ "${2:-}" = each ] || generate_workload "${WORKLOAD:-plain}" "$work"
