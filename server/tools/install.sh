#!/usr/bin/env bash
# Installs the class server's npm packages, and the web core's that it imports, where a lock file is newer than
# what is installed (as the web build does for the page): npm ci in server/ and web/.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
for dir in web server; do
  if [ ! "$root/$dir/node_modules/.package-lock.json" -nt "$root/$dir/package-lock.json" ]; then
    (cd "$root/$dir" && npm ci --no-audit --no-fund >&2)
  fi
done
