#!/usr/bin/env bash
# Checks the text of the web edition's files handed out (bench-experiments.html and site/index.html, the
# Debian package's copy being the former) for a switch into the page's internals: no "?test", no
# has('test'), no window.lab. The test-only page (test-page/) must show window.lab, so that the check is
# seen to find it where it is.
#   released_text_test.sh BUILD_DIR
set -euo pipefail
build="$1"
switch="[?]test|has\\(['\"]test['\"]\\)|window\\.lab\\b"
status=0
for file in "$build/bench-experiments.html" "$build/site/index.html"; do
  if grep -Eno "$switch" "$file" >&2; then
    echo "$file holds a switch into the page's internals (lines above)" >&2
    status=1
  fi
done
if ! grep -Eq "$switch" "$build/test-page/bench-experiments.html"; then
  echo "the test-only page shows no window.lab: the check finds nothing anywhere" >&2
  status=1
fi
[ "$status" = 0 ] && echo "the files handed out have no ?test, has('test') or window.lab; the test-only page has"
exit "$status"
