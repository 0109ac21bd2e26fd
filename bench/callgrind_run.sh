#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Deterministic whole-run benchmark: runs beamcorr, and the floor program
# bench/baseline.c, under valgrind's callgrind on generated workloads, the
# plain one and the mixed one (bench/workload_gen.cpp), and prints for each
# the user-space instructions per record (whole run / record count), and the
# cost of each stage of the run per record or beam entry
# (bench/callgrind_stages.py: block line with its line read and values, beam
# entry, look-up, row with its fields and record write).
# Target: at most 1500 per record at 100000 records x 100000 beam entries, on
# both workloads.
#
#   bench/callgrind_run.sh        100000 records against 100000 beam entries
#   RECORDS=N ENTRIES=M SEED=s BUILD_DIR=dir TMPDIR=dir bench/callgrind_run.sh
#   WORKLOADS=mixed bench/callgrind_run.sh   one workload only
#   ANNOTATE=1 bench/callgrind_run.sh   also prints the functions by inclusive cost
#
# valgrind is installed with apt-get when missing and possible.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v valgrind >/dev/null && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "== installing valgrind"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq valgrind >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq valgrind >/dev/null 2>&1; } || true
fi
command -v valgrind >/dev/null || { echo "callgrind_run: valgrind is not available" >&2; exit 1; }

. bench/prepare_workload.sh callgrind each

# Prints the instruction count callgrind collected for one command run in folder $1.
instructions() {
  local folder=$1 out=$2
  shift 2
  (cd "$folder" && valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>"$out.log")
  awk '/Collected :/ { print $NF }' "$out.log"
}

for shape in ${WORKLOADS:-plain mixed}; do
  folder=$work/$shape
  mkdir -p "$folder"
  generate_workload "$shape" "$folder"
  program=$(instructions "$folder" "$folder/beamcorr.cg" "$build/beamcorr" < "$folder/dialogue.txt")
  baseline=$(instructions "$folder" "$folder/baseline.cg" "$build/baseline" bench.fos bench.beam baseline.out)

  echo "== stages, $shape workload"
  python3 bench/callgrind_stages.py "$folder/beamcorr.cg" "$records" "$entries"
  if [ -n "${ANNOTATE:-}" ]; then
    callgrind_annotate --inclusive=yes "$folder/beamcorr.cg" 2>/dev/null | sed -n '1,60p' || true
  fi
  awk -v p="$program" -v b="$baseline" -v n="$records" 'BEGIN {
    printf "instructions: beamcorr %d, baseline %d\n", p, b
    printf "per record:   beamcorr %.0f, baseline %.0f (target at most 1500): %s\n",
           p / n, b / n, (p / n <= 1500 ? "met" : "NOT met")
  }'
done
