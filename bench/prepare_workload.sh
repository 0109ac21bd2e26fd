# SPDX-License-Identifier: MIT
# prepare_workload.sh - sourced by the whole-run benchmarks from the top of
# the checkout:
#
#   . bench/prepare_workload.sh NAME
#
# sets root (the checkout), build (BUILD_DIR, default build-bench), records
# (RECORDS, default 100000) and entries (ENTRIES, default 100000); then
# builds beamcorr and the workload generator (Release) and the floor program
# bench/baseline.c in $build, and writes a workload of $records records
# against $entries beam entries (bench.fos, bench.beam, dialogue.txt) into a
# new folder $work, named after NAME and removed when the script exits.
root=$PWD
build=${BUILD_DIR:-$root/build-bench}
records=${RECORDS:-100000}
entries=${ENTRIES:-100000}

echo "== build (Release) in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBEAMCORR_BENCH=ON >/dev/null
cmake --build "$build" --target beamcorr workload_gen -j2 >/dev/null
cc -O2 -o "$build/baseline" bench/baseline.c

work=$(mktemp -d "${TMPDIR:-/tmp}/beamcorr-$1.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "== workload: $records records, $entries beam entries in $work"
"$build/bench/workload_gen" "$records" "$entries" "$work" ${SEED:+"$SEED"}
