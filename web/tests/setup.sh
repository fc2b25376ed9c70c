#!/usr/bin/env bash
# Prepares the browser tests: the npm packages (the page's and puppeteer-core) and the web edition, built
# into the folder given.
set -euo pipefail
web="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ]; then
  (cd "$web" && npm ci --no-audit --no-fund)
fi
"$web/build.sh" "$1" >/dev/null
