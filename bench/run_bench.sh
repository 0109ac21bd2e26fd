#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-run benchmark: times beamcorr on a generated workload against a plain
# C program (bench/baseline.c) that reads the same input and writes the same
# number of lines with one write() each, and prints the ratio. Target: at
# most 1.10. With hyperfine, the same job done by bench/numpy_run.py (Python
# and numpy, python3-numpy installed with apt-get when missing and possible)
# is timed in the same call; target: beamcorr at least 3.3 times faster.
#
#   bench/run_bench.sh            100000 records against 100000 beam entries
#   RECORDS=N ENTRIES=M SEED=s BUILD_DIR=dir RUNS=k TMPDIR=dir bench/run_bench.sh
#   WORKLOAD=mixed bench/run_bench.sh   the mixed workload (bench/workload_gen.cpp);
#                                       the numpy job reads only the plain one
#
# Uses hyperfine (installed with apt-get when missing and possible), otherwise,
# or with BENCH_TOOL=time, /usr/bin/time over RUNS runs of each command.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-10}

. bench/prepare_workload.sh bench

program="cd '$work' && '$build/beamcorr' < dialogue.txt > /dev/null"
baseline="cd '$work' && '$build/baseline' bench.fos bench.beam baseline.out"

# A Python with numpy for the comparison script.
has_numpy() { "$1" -c 'import numpy' >/dev/null 2>&1; }
python=""
for candidate in ${PYTHON:-} python3 /usr/bin/python3; do
  if has_numpy "$candidate"; then python=$candidate; break; fi
done
if [ -z "$python" ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "== installing python3-numpy"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq python3-numpy >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq python3-numpy >/dev/null 2>&1; } || true
  has_numpy /usr/bin/python3 && python=/usr/bin/python3
fi
[ "${WORKLOAD:-plain}" = plain ] || python=""
numpy_job="cd '$work' && '$python' '$root/bench/numpy_run.py' bench.fos bench.beam numpy.out"

# Both must run to completion and write the same number of lines and bytes.
bash -c "$program"
bash -c "$baseline"
program_size=$(wc -lc < "$work/bench.out")
baseline_size=$(wc -lc < "$work/baseline.out")
echo "   output lines and bytes: beamcorr $program_size, baseline $baseline_size"
if [ "$program_size" != "$baseline_size" ]; then
  echo "run_bench: the two outputs differ in size" >&2
  exit 1
fi

tool=${BENCH_TOOL:-hyperfine}
if [ "$tool" = hyperfine ] && ! command -v hyperfine >/dev/null && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "== installing hyperfine"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq hyperfine >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq hyperfine >/dev/null 2>&1; } || true
fi

if [ "$tool" = hyperfine ] && command -v hyperfine >/dev/null; then
  echo "== timing with hyperfine ($runs runs each)"
  numpy_args=()
  [ -n "$python" ] && numpy_args=(--command-name numpy "$numpy_job")
  hyperfine --warmup 2 --runs "$runs" --export-csv "$work/times.csv" \
    --command-name beamcorr "$program" --command-name baseline "$baseline" "${numpy_args[@]}"
  # CSV columns: command,mean,stddev,median,user,system,min,max
  column() { awk -F, -v name="$1" -v field="$2" '$1 == name { print $field }' "$work/times.csv"; }
  program_time=$(column beamcorr 2)
  baseline_time=$(column baseline 2)
  program_min=$(column beamcorr 7)
  baseline_min=$(column baseline 7)
  [ -n "$python" ] && numpy_time=$(column numpy 2)
  program_cpu=$(awk -v u="$(column beamcorr 5)" -v s="$(column beamcorr 6)" 'BEGIN { print u + s }')
  baseline_cpu=$(awk -v u="$(column baseline 5)" -v s="$(column baseline 6)" 'BEGIN { print u + s }')
else
  echo "== timing with /usr/bin/time ($runs runs each, mean of elapsed seconds)"
  mean_time() {
    local total=0 t
    for _ in $(seq "$runs"); do
      /usr/bin/time -f %e -o "$work/elapsed" bash -c "$1" >/dev/null 2>&1
      t=$(tail -n 1 "$work/elapsed")
      total=$(awk -v a="$total" -v b="$t" 'BEGIN { print a + b }')
    done
    awk -v a="$total" -v n="$runs" 'BEGIN { print a / n }'
  }
  program_time=$(mean_time "$program")
  baseline_time=$(mean_time "$baseline")
fi

# The verdict is on the mean elapsed time. On a busy machine the fastest run
# and the CPU time (user + system) are steadier; they are shown beside it.
if [ -n "${program_min:-}" ]; then
  awk -v p="$program_min" -v b="$baseline_min" \
    'BEGIN { printf "fastest run: beamcorr %.4f s, baseline %.4f s, ratio %.2f\n", p, b, p / b }'
  awk -v p="$program_cpu" -v b="$baseline_cpu" \
    'BEGIN { printf "CPU time:    beamcorr %.4f s, baseline %.4f s, ratio %.2f\n", p, b, p / b }'
fi
awk -v p="$program_time" -v b="$baseline_time" 'BEGIN {
  ratio = p / b
  printf "mean time:   beamcorr %.4f s, baseline %.4f s, ratio %.2f (target at most 1.10): %s\n",
         p, b, ratio, (ratio <= 1.10 ? "met" : "NOT met")
}'
if [ -n "${numpy_time:-}" ]; then
  awk -v p="$program_time" -v n="$numpy_time" 'BEGIN {
    printf "numpy job:   %.4f s, beamcorr %.1f times faster (target at least 3.3): %s\n",
           n, n / p, (n / p >= 3.3 ? "met" : "NOT met")
  }'
fi
