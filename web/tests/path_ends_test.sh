#!/usr/bin/env bash
# Compares where a grid of beamshot paths ends, to the bit, between the web build (WebAssembly run by
# Node.js) and the console build.
#   path_ends_test.sh WEB_BUILD_DIR NATIVE_PATH_ENDS
set -euo pipefail
web_build="$1"
native="$2"
cmake --build "$web_build" --target beamshot_path_ends -j2 >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$native" >"$work/native.txt"
node "$web_build/tests/beamshot_path_ends.js" >"$work/web.txt"
# The grid holds 405 paths, some crossing the screen (outcome 0) and some escaping (1).
lines=$(wc -l <"$work/native.txt")
crossed=$(grep -c '^0 ' "$work/native.txt" || true)
escaped=$(grep -c '^1 ' "$work/native.txt" || true)
if [ "$lines" -ne 405 ] || [ "$crossed" -eq 0 ] || [ "$escaped" -eq 0 ]; then
  echo "unexpected native output: $lines lines, $crossed crossed, $escaped escaped" >&2
  exit 1
fi
if ! diff "$work/native.txt" "$work/web.txt" >"$work/diff.txt"; then
  echo "the web build's paths end elsewhere than the console build's:" >&2
  head -20 "$work/diff.txt" >&2
  exit 1
fi
echo "405 paths end on the same bits in both builds ($crossed crossed the screen, $escaped escaped)"
