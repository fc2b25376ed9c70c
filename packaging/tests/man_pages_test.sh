#!/bin/sh
# Each manual page must have the sections a reader looks for and must format without a single warning:
# under groff with every warning on (-ww; plain -wall leaves out undefined macros) and, where man-db is
# present, under man --warnings.
# Usage: man_pages_test.sh PAGE.1...
# Exits with 77 (skipped) when groff is not installed.
set -u
if ! command -v groff >/dev/null 2>&1; then
  echo "SKIP: groff is not installed (apt-get install groff-base)"
  exit 77
fi
failed=0
for page in "$@"; do
  problems=""
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^\.SH \"\{0,1\}$section\"\{0,1\}\$" "$page" || problems="$problems
no $section section"
  done
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || problems="$problems
groff: $warnings"
  if command -v man >/dev/null 2>&1; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || problems="$problems
man: $warnings"
  fi
  if [ -n "$problems" ]; then
    echo "FAIL: $page:$problems"
    failed=1
  else
    echo "ok: $page"
  fi
done
exit $failed
