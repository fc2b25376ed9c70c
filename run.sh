#!/usr/bin/env bash
# Builds the programs on first use (and after any change), then starts the one named: beamshot or springbox.
set -euo pipefail
cd "$(dirname "$0")"
program="${1:-}"
case "$program" in
  beamshot|springbox) ;;
  *) echo "usage: ./run.sh beamshot|springbox" >&2; exit 2 ;;
esac
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DEXPERIMENTS_TESTS=OFF -DEXPERIMENTS_BENCHMARKS=OFF >/dev/null
fi
cmake --build build --target "$program" -j2 >/dev/null
exec "build/$program/$program"
