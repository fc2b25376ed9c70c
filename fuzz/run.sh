#!/usr/bin/env bash
# Builds the fuzz targets (fuzz preset, clang) and runs each for the given number of seconds (default 60),
# one after the other, on the seed corpus in fuzz/corpus plus the corpus that earlier runs on this machine
# grew (kept in FUZZ_CORPUS_CACHE, by default ~/.cache/bench-experiments/fuzz-corpus), so each run goes on
# where the last one stopped instead of starting from the seeds again. Prints per target the executions
# reached and the corpus size; exits non-zero if any target found a crash, a sanitizer report, a broken
# property, a leak or a hang. Inputs that caused a finding are kept in build-fuzz/fuzz-work/findings.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
targets=(inputline_fuzz dialogue_fuzz float_word_fuzz)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=build-fuzz/fuzz-work
cache="${FUZZ_CORPUS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/bench-experiments/fuzz-corpus}"
mkdir -p "$work/findings"
failed=0
for target in "${targets[@]}"; do
  corpus="$cache/$target"
  log="$work/$target.log"
  mkdir -p "$corpus"
  # New inputs go to the first directory, the grown corpus; the seeds are read only.
  if build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$work/findings/$target-" "$corpus" fuzz/corpus/"$target" \
       >"$log" 2>&1; then
    result="no finding"
  else
    result="FINDING, log: $log"
    failed=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  size=$(find "$corpus" fuzz/corpus/"$target" -type f | wc -l)
  echo "$target: ${seconds} s, ${runs:-unknown} executions, corpus of $size inputs, $result"
  if [ "$result" != "no finding" ]; then
    tail -n 40 "$log" >&2
  fi
done
exit "$failed"
