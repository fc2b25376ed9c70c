#!/usr/bin/env bash
# Builds the web edition if needed and serves it on http://127.0.0.1:8000 (--port N for another port,
# --host ADDR to listen on another address, e.g. 0.0.0.0 for every network the computer is on).
#   web/tools/serve.sh [--port N] [--host ADDR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
port=8000
host=127.0.0.1
usage() { echo "usage: web/tools/serve.sh [--port N] [--host ADDR]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --port) [ $# -ge 2 ] || usage; port="$2"; shift 2 ;;
    --port=*) port="${1#--port=}"; shift ;;
    --host) [ $# -ge 2 ] || usage; host="$2"; shift 2 ;;
    --host=*) host="${1#--host=}"; shift ;;
    *) usage ;;
  esac
done
site="$("$here/build.sh")"
echo "The page as one file, to hand out (runs opened from disk): $(dirname "$site")/bench-experiments.html"
exec node "$here/server.mjs" "$site" --port "$port" --host "$host"
