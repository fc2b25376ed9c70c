#!/usr/bin/env bash
# Builds the programs and the whole test suite with clang and libc++ (libcxx preset, build-libcxx;
# GoogleTest compiled from /usr/src/googletest) and runs every test there. The browser edition is built
# against libc++ too: a difference from the GNU C++ library in what the programs read or print shows
# up here first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset libcxx
