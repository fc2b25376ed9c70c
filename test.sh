#!/usr/bin/env bash
# Builds everything (programs, tests, benchmarks), installing what the tests need and this machine lacks,
# and runs every test. With --build-only it stops after the build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
# Configure afresh when the last configure did not succeed (a tool may have been missing then).
if [ ! -f build-tests/.configured ]; then
  rm -rf build-tests/CMakeCache.txt build-tests/CMakeFiles
fi
cmake --preset default
touch build-tests/.configured
cmake --build --preset default
if [ "${1:-}" = "--build-only" ]; then
  exit 0
fi
# One test more than there are cores: the screen reader's tests, which mostly listen, then leave the cores
# to two others rather than to one.
ctest --preset default -j "$(($(nproc) + 1))"
