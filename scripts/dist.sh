#!/usr/bin/env bash
# The lab file kept in the repository for download, dist/bench-experiments.html: the web edition's single
# file as the sources make it.
#   scripts/dist.sh               builds the web edition afresh in a temporary folder (web/tools/build.sh) and
#                                 copies its bench-experiments.html to dist/
#   scripts/dist.sh --check FILE  compares a freshly built bench-experiments.html with dist/'s, byte for
#                                 byte (CTest's web_dist_up_to_date, on the test build's web edition)
# The build is reproducible: the same sources give the same bytes in any folder (see CMakeLists.txt).
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
dist="$source_dir/dist/bench-experiments.html"

if [ "${1:-}" = "--check" ]; then
  built="${2:?usage: scripts/dist.sh --check BUILT_HTML}"
  if [ ! -f "$built" ]; then
    echo "no web edition built at $built"
    exit 1
  fi
  if [ ! -f "$dist" ]; then
    echo "dist/bench-experiments.html is missing: make it with scripts/dist.sh and commit it"
    exit 1
  fi
  if ! cmp "$built" "$dist"; then
    echo "dist/bench-experiments.html is not what the sources make ($built differs)."
    echo "Refresh it with scripts/dist.sh (or copy that file there) and commit it with the change."
    exit 1
  fi
  echo "dist/bench-experiments.html is what the sources make"
  exit 0
fi

scripts_dir="$source_dir/scripts"
"$scripts_dir/install-deps.sh" web
build_dir="$(mktemp -d "${TMPDIR:-/tmp}/bench-experiments-dist.XXXXXX")"
trap 'rm -rf "$build_dir"' EXIT
bash "$source_dir/web/tools/build.sh" "$build_dir" >/dev/null
mkdir -p "$source_dir/dist"
cp "$build_dir/bench-experiments.html" "$dist"
echo "dist/bench-experiments.html refreshed ($(wc -c <"$dist") bytes)"
