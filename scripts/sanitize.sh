#!/usr/bin/env bash
# Builds the programs and the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (sanitize preset, build-sanitize) and runs every test there; any sanitizer report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset sanitize
