#!/usr/bin/env bash
# Builds the programs and the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer, with
# clang and libc++ (the C++ library of the browser edition) and its assertions (sanitize preset,
# build-sanitize; GoogleTest compiled from /usr/src/googletest), and runs every test there; any sanitizer
# report fails its test. One build for both, as CI runs it beside the suite on a two-core machine.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset sanitize
