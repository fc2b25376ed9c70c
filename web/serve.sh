#!/usr/bin/env bash
# Builds the web edition if needed and serves it on http://127.0.0.1:8000 (--port N for another port).
#   web/serve.sh [--port N]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
port=8000
while [ $# -gt 0 ]; do
  case "$1" in
    --port) [ $# -ge 2 ] || { echo "usage: web/serve.sh [--port N]" >&2; exit 2; }; port="$2"; shift 2 ;;
    --port=*) port="${1#--port=}"; shift ;;
    *) echo "usage: web/serve.sh [--port N]" >&2; exit 2 ;;
  esac
done
site="$("$here/build.sh")"
exec node "$here/server.mjs" "$site" --port "$port"
