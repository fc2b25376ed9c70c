#!/usr/bin/env bash
# Builds a program on first use (and after any change), installing what the build lacks, then starts it in
# the current directory (springbox writes its results files there).
#   ./run.sh beamshot | ./run.sh springbox
#   ./run.sh springbox-plot FILE [OUT]   draws a results file as a PNG image (installs gnuplot if missing)
#   ./run.sh web [--port N] [--host ADDR]   builds the browser edition (also as one file,
#     build-web/bench-experiments.html) and serves it on http://127.0.0.1:8000
#   ./run.sh class-kit [--key-file FILE] [--level N] ROSTER_FILE OUT_DIR   a lab file per roster name and the
#     answer key (CSV and .xlsx)
#     (./run.sh class-kit --help tells where the class key can come from)
#   ./run.sh class-check [--key-file FILE] [--level N] ROSTER_FILE HANDIN... [--out FILE] [--xlsx FILE]
#     the class's zips checked and graded, the gradebook as CSV and .xlsx (./run.sh class-check --help tells
#     more)
#   ./run.sh class-server [serve] [--port N] [--host ADDR] [--data DIR] [--cert FILE --key FILE]   the class
#     server: the teacher's pages and the students' lab (the web edition built first); also
#     ./run.sh class-server class ... and ./run.sh class-server password ... (./run.sh class-server --help)
#   ./run.sh --help
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  cat <<'EOF'
Usage: ./run.sh COMMAND [ARGUMENTS]

Builds what the command needs on first use, installing any missing Debian
packages, then runs it in the current directory.

Commands:
  beamshot                    start beamshot
  springbox                   start springbox (results files land in the
                              current directory)
  springbox-plot FILE [OUT]   draw a springbox results file as a PNG image
                              (OUT defaults to FILE with .txt replaced by .png)
  web [--port N] [--host ADDR]
                              build the browser edition (also as the one
                              file build-web/bench-experiments.html) and
                              serve it on http://127.0.0.1:8000 (or port N;
                              --host 0.0.0.0 serves every network the
                              machine is on)
  class-kit [--key-file FILE] [--level N] ROSTER_FILE OUT_DIR
                              make a class kit: for each name of the
                              roster (one a line) its own lab file,
                              OUT_DIR/<name>.html, with an apparatus of its
                              own, and the answer key OUT_DIR/answer-key.csv
                              and OUT_DIR/answer-key.xlsx, readable by you
                              only (see docs/teachers.md); a roster line may
                              end in ",ID", the student's number or e-mail
                              address, for the answer key and the
                              gradebook; --level 1, 2 or 3 (the
                              default) sets what each file asks for; asks
                              for the class key without showing it, or
                              reads the first line of FILE or the variable
                              CLASS_KIT_KEY (--key KEY also works but shows
                              the key in the process list and the shell's
                              history; class-kit --help tells more)
  class-check [--key-file FILE] [--level N] [--tolerances FILE]
              ROSTER_FILE HANDIN... [--out FILE] [--xlsx FILE]
                              check a class's hand-ins (the zips that
                              "Download all" saved, or folders of them)
                              against the kit made from the roster and the
                              class key at level N, the kit's (without
                              --level, the level every zip states), and
                              write the gradebook as CSV to standard output
                              or FILE, and with --xlsx as a spreadsheet
                              (class-check --help tells more)
  class-server [serve] [--port N] [--host ADDR] [--data DIR]
               [--cert FILE --key FILE]
                              build the web edition and start the class
                              server on http://127.0.0.1:8080 (or ADDR and
                              port N; --cert and --key serve HTTPS): the
                              teacher's pages and each student's lab, its
                              record in DIR (class-server-data in the
                              current directory by default); while the
                              teacher has no password it prints a link
                              that signs the teacher in once to set it
  class-server class [--key-file FILE] [--level N] [--name NAME] ROSTER_FILE
  class-server password --password-file FILE
                              add a class to the server's record, or set
                              the teacher's password (class-server --help
                              tells more)
  --help                      show this help
EOF
}

# Builds the web edition, quietly when all goes well (its messages when it fails, then exits); prints the
# folder it built into.
web_build() {
  local log site
  log=$(mktemp)
  if ! site=$("$here/web/tools/build.sh" 2>"$log"); then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  dirname "$site"
}

program="${1:-}"
case "$program" in
  beamshot|springbox) ;;
  springbox-plot) shift; "$here/scripts/install-deps.sh" plot; exec "$here/tools/springbox-plot" "$@" ;;
  web) shift; "$here/scripts/install-deps.sh" web; exec "$here/web/tools/serve.sh" "$@" ;;
  class-kit|class-check)
    shift
    "$here/scripts/install-deps.sh" web
    # Its help needs no build.
    for arg in "$@"; do [ "$arg" = --help ] && exec node "$here/web/commands/${program/-/_}.mjs" --help; done
    built=$(web_build)
    if [ "$program" = class-kit ]; then
      exec node "$here/web/commands/class_kit.mjs" --lab "$built/bench-experiments.html" "$@"
    fi
    exec node "$here/web/commands/class_check.mjs" --landing "$built/programs/landing.js" "$@" ;;
  class-server)
    shift
    "$here/scripts/install-deps.sh" web
    bash "$here/server/tools/install.sh"
    # Its help needs no build.
    for arg in "$@"; do [ "$arg" = --help ] && exec node "$here/server/main.mjs" --help; done
    # serve when no command is given.
    case "${1:-}" in ''|-*) set -- serve "$@" ;; esac
    if [ "$1" != serve ]; then exec node "$here/server/main.mjs" "$@"; fi
    shift
    # The students' page and the programs come from the web build.
    built=$(web_build)
    exec node "$here/server/main.mjs" serve --page "$built/class-page" --programs "$built/programs" "$@" ;;
  -h|--help|help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
"$here/scripts/install-deps.sh" build

# Quiet when all goes well; the build's own messages when it does not.
build="$here/build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quietly() {
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
}
# Configure again whenever the last configure did not succeed (a tool may have been missing then).
if [ ! -f "$build/.configured" ]; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  quietly cmake -S "$here" -B "$build" -DEXPERIMENTS_TESTS=OFF -DEXPERIMENTS_BENCHMARKS=OFF
  touch "$build/.configured"
fi
quietly cmake --build "$build" --target "$program" -j2
rm -f "$log"
trap - EXIT
exec "$build/$program/$program"
