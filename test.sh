#!/usr/bin/env bash
# Builds everything (programs, tests, benchmarks) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build-tests
cmake --build build-tests -j2
ctest --test-dir build-tests --output-on-failure -j2
