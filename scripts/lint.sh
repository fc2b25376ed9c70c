#!/usr/bin/env bash
# The style checks: every C++ file of the project against .clang-format, the web edition's JavaScript against
# web/eslint.config.mjs, and the class server's against server/eslint.config.mjs. Each fails on any difference; with --fix it rewrites the files
# instead. The types check: the web edition's core (web/core/) against its JSDoc types, with TypeScript's
# checker (web/tsconfig.json), which reports and changes nothing. CTest runs them as the tests format, eslint
# and types (label lint).
#   scripts/lint.sh format|eslint [--fix]
#   scripts/lint.sh types
# Exits with 77 (skipped) when the tool is not there: clang-format (scripts/install-deps.sh test installs
# it), or ESLint or TypeScript before the page's npm packages are installed (npm ci in web/, which the web
# build does).
set -euo pipefail
cd "$(dirname "$0")/.."
fix="${2:-}"

case "${1:-}" in
  format)
    if ! command -v clang-format >/dev/null 2>&1; then
      echo "SKIP: clang-format is not installed (apt-get install clang-format)"
      exit 77
    fi
    # The programs, their libraries, tests, benchmarks and fuzz targets, and the web edition's C++.
    mapfile -t files < <(find beamshot springbox common test_common bench fuzz web/entries web/tests web/bench \
      -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
    if [ "$fix" = "--fix" ]; then
      clang-format -i "${files[@]}"
    elif ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
      head -n 40 <<<"$report"
      echo "These C++ files differ from .clang-format's style:"
      grep -o '^[^: ]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | uniq | sed 's/^/  /'
      echo "Run scripts/lint.sh format --fix (clang-format -i) and look at the difference."
      exit 1
    fi
    echo "${#files[@]} C++ files in style ($(clang-format --version))"
    ;;
  eslint)
    if ! command -v node >/dev/null 2>&1; then
      echo "SKIP: node is not installed"
      exit 77
    fi
    if [ ! -x web/node_modules/.bin/eslint ]; then
      echo "SKIP: ESLint is not installed: run npm ci in web/ (the web build does)"
      exit 77
    fi
    # The web edition's files, then the class server's, each folder with its own settings (the server's take
    # the web edition's rules, and its ESLint).
    eslint="$PWD/web/node_modules/.bin/eslint"
    for folder in web server; do
      if [ "$fix" = "--fix" ]; then
        (cd "$folder" && "$eslint" --fix)
      elif ! (cd "$folder" && "$eslint" --max-warnings 0); then
        echo "ESLint found the problems above in $folder/ ($folder/eslint.config.mjs); scripts/lint.sh eslint --fix mends some"
        exit 1
      fi
    done
    echo "JavaScript of web/ and server/ in style (ESLint $("$eslint" --version))"
    ;;
  types)
    if ! command -v node >/dev/null 2>&1; then
      echo "SKIP: node is not installed"
      exit 77
    fi
    if [ ! -x web/node_modules/.bin/tsc ]; then
      echo "SKIP: TypeScript is not installed: run npm ci in web/ (the web build does)"
      exit 77
    fi
    cd web
    if ! report=$(node_modules/.bin/tsc -p . 2>&1); then
      echo "$report"
      errors=$(grep -c ': error TS' <<<"$report" || true)
      echo "TypeScript found $errors type error$([ "$errors" = 1 ] || echo s) above in web/core/ (its JSDoc types; web/tsconfig.json)"
      exit 1
    fi
    echo "web/core/ type-checks ($(node_modules/.bin/tsc --version))"
    ;;
  *)
    echo "usage: scripts/lint.sh format|eslint [--fix] | types" >&2
    exit 2
    ;;
esac
