#!/bin/sh
# Runs a benchmark program once with the shortest measuring time and fails when it crashes or when one of
# its benchmarks reports an error (Google Benchmark still exits with 0 then).
# Usage: run_once.sh BENCHMARK_PROGRAM
set -u
out=$("$1" --benchmark_min_time=0.001 --benchmark_format=json 2>&1)
status=$?
if [ $status -ne 0 ] || printf '%s\n' "$out" | grep -q '"error_occurred": *true'; then
  printf '%s\n' "$out"
  echo "FAIL: $1 (exit status $status)"
  exit 1
fi
printf '%s\n' "$out" | grep -E '"(name|real_time|cpu_time|time_unit)"'
echo "ok: $1"
