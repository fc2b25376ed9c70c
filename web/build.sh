#!/usr/bin/env bash
# Builds the web edition into build-web/site/ (or into the build folder given): both programs compiled to
# WebAssembly with Emscripten (Debian's emscripten package) and the page with its npm packages.
#   web/build.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(dirname "$here")"
build_dir="${1:-$source_dir/build-web}"

# emcc needs Debian's node modules (acorn) when node is not Debian's own.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

if [ ! -f "$here/node_modules/@xterm/xterm/lib/xterm.js" ] || [ ! -f "$here/node_modules/coi-serviceworker/coi-serviceworker.min.js" ]; then
  (cd "$here" && npm ci --no-audit --no-fund >&2)
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  # The web preset: Emscripten's toolchain, link-time optimisation (the vector operations of beamshot's
  # solver live in their own source file and are inlined only at link time).
  (cd "$source_dir" && cmake --preset web -B "$build_dir" >&2)
fi
cmake --build "$build_dir" --target web_site -j2 >&2
echo "$build_dir/site"
