#!/usr/bin/env bash
# Builds the web edition into build-web/ (or into the build folder given): both programs compiled to
# WebAssembly with Emscripten (Debian's emscripten package), the page as one self-contained file,
# bench-experiments.html, and the same page as a static site, site/index.html (and the browser tests' own
# page with its test hooks, test-page/bench-experiments.html and test-page/site/index.html). Prints the site
# folder.
#   web/tools/build.sh [BUILD_DIR]
set -euo pipefail
web="$(cd "$(dirname "$0")/.." && pwd)"
source_dir="$(dirname "$web")"
build_dir="${1:-$source_dir/build-web}"

# npm packages as locked, installed again whenever the lock file is newer than the installed set.
if [ ! "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ]; then
  (cd "$web" && npm ci --no-audit --no-fund >&2)
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  (cd "$source_dir" && cmake --preset web -B "$build_dir" >&2)
fi
cmake --build "$build_dir" --target web_site -j2 >&2
echo "$build_dir/site"
