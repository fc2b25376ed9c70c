#!/bin/sh
# Builds the Debian package with CPack and checks what it would install, then installs it into a
# scratch directory (without dpkg) and runs each program there once, and checks its copyright file
# against LICENSE (next to this script's folder's parent).
# Usage: deb_test.sh CPACK CPackConfig.cmake WORKDIR [WEB_PAGE]
# With WEB_PAGE, the built browser edition, present: the package must carry it, unchanged.
set -u
cpack=$1
config=$2
work=$3
web_page=${4:-}

rm -rf "$work"
mkdir -p "$work"
if ! "$cpack" -G DEB --config "$config" -B "$work" >"$work/cpack.log" 2>&1; then
  echo "FAIL: cpack -G DEB failed:"
  cat "$work/cpack.log"
  exit 1
fi
set -- "$work"/*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "FAIL: expected one .deb in $work, found: $*"
  exit 1
fi
deb=$1
echo "package: $deb"
dpkg-deb -c "$deb" >"$work/contents.txt"

failed=0
problem() {
  echo "FAIL: $*"
  failed=1
}

# Each expected path with the mode it must have: programs executable, documents readable.
while read -r mode path; do
  grep -q "^$mode .* \./usr/$path\$" "$work/contents.txt" || problem "the package lacks $mode ./usr/$path"
done <<'LIST'
-rwxr-xr-x bin/beamshot
-rwxr-xr-x bin/springbox
-rwxr-xr-x bin/springbox-plot
-rw-r--r-- share/man/man1/beamshot.1.gz
-rw-r--r-- share/man/man1/springbox.1.gz
-rw-r--r-- share/man/man1/springbox-plot.1.gz
-rw-r--r-- share/doc/bench-experiments/copyright
-rw-r--r-- share/doc/bench-experiments/README.md
-rw-r--r-- share/doc/bench-experiments/docs/programs.md
LIST

package=$(dpkg-deb -f "$deb" Package)
depends=$(dpkg-deb -f "$deb" Depends)
[ "$package" = bench-experiments ] || problem "package name is '$package'"
case $depends in
  *libstdc++6*) ;;
  *) problem "Depends lacks libstdc++6: '$depends'" ;;
esac

# The installed programs run: both end with status 0 at the end of their input.
root=$work/root
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/beamshot" </dev/null >/dev/null || problem "packaged beamshot failed at end of input"
first=$(printf 'quit\n' | "$root/usr/bin/springbox" | head -n 1)
[ "$first" = "Varno 2020 - Experiment 2" ] || problem "packaged springbox printed '$first' first"
"$root/usr/bin/springbox-plot" --help >/dev/null || problem "packaged springbox-plot --help failed"
for page in beamshot springbox; do
  title=$(gzip -dc "$root/usr/share/man/man1/$page.1.gz" | head -n 1 | cut -d' ' -f1-3)
  [ "$title" = ".TH $(echo $page | tr a-z A-Z) 1" ] || problem "$page.1.gz starts with '$title'"
done

# The copyright file, in Debian's machine-readable format: a header paragraph, a Files paragraph for
# everything, and a stand-alone paragraph with the full text of each licence those name. Debian calls the
# MIT licence of LICENSE "Expat"; holder and text must be LICENSE's own.
licence=$(dirname "$0")/../../LICENSE
copyright=$root/usr/share/doc/bench-experiments/copyright
format="Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
if [ ! -f "$copyright" ] || [ -L "$copyright" ]; then
  problem "no plain file $copyright"
else
  # Field values of the paragraph whose first line is $1 (continuation lines not included).
  field() {
    awk -v first="$1" -v name="$2: " 'BEGIN { RS = ""; FS = "\n" }
      $1 == first { for (i = 1; i <= NF; i++) if (index($i, name) == 1) print substr($i, length(name) + 1) }' "$copyright"
  }
  [ "$(head -n 1 "$copyright")" = "$format" ] || problem "copyright does not start with '$format'"
  [ "$(field "$format" Upstream-Name)" = bench-experiments ] ||
    problem "copyright lacks Upstream-Name: bench-experiments"
  [ "$(field 'Files: *' License)" = Expat ] || problem "copyright: Files: * is not under License: Expat"
  holder=$(sed -n 's/^Copyright (c) //p' "$licence")
  [ -n "$holder" ] && [ "$(field 'Files: *' Copyright)" = "$holder" ] ||
    problem "copyright: Files: * does not name '$holder' as LICENSE does"
  # Every licence a Files paragraph names has a paragraph of its own with the text.
  for name in $(awk 'BEGIN { RS = ""; FS = "\n" } $1 ~ /^Files: / {
      for (i = 2; i <= NF; i++) if ($i ~ /^License: /) print substr($i, 10) }' "$copyright"); do
    lines=$(awk -v first="License: $name" 'BEGIN { RS = ""; FS = "\n" } $1 == first { print NF }' "$copyright")
    [ "${lines:-0}" -gt 1 ] ||
      problem "copyright names licence $name but has no paragraph with its text"
  done
  awk 'BEGIN { RS = ""; FS = "\n" } $1 == "License: Expat" {
      for (i = 2; i <= NF; i++) print ($i == " ." ? "" : substr($i, 2)) }' "$copyright" >"$work/expat.txt"
  sed -n '/^Permission is hereby granted/,$p' "$licence" >"$work/licence-text.txt"
  [ -s "$work/licence-text.txt" ] && cmp -s "$work/expat.txt" "$work/licence-text.txt" ||
    problem "copyright's Expat text differs from LICENSE's:" \
      "$(diff "$work/licence-text.txt" "$work/expat.txt" | head -n 3)"
  # Line syntax: fields, continuation lines that start with one blank, single blank lines between paragraphs.
  bad=$(awk '/[ \t]$/ || /\t/ || (!/^[A-Za-z][A-Za-z0-9-]*: ./ && !/^ [^ ]/ && $0 != "") ||
      ($0 == "" && (previous == "" || NR == 1)) { print NR ": " $0 } { previous = $0 }' "$copyright")
  [ -z "$bad" ] || problem "copyright lines out of format: $bad"
  # Lintian's checks of a binary package's copyright file, where lintian is installed.
  if command -v lintian >/dev/null; then
    # Lintian leaves a scratch file behind in its TMPDIR: give it one inside the work directory.
    mkdir -p "$work/tmp"
    tags=$(TMPDIR=$work/tmp lintian --no-cfg -C debian/copyright "$deb" 2>/dev/null | grep '^[EW]:')
    [ -z "$tags" ] || problem "lintian: $tags"
  else
    echo "note: lintian is not installed; its copyright checks are left out"
  fi
fi

# The third-party notices of the browser edition's npm packages come with every package, identical to the
# project's, and the copyright file points to them.
grep -q '^-rw-r--r-- .* \./usr/share/doc/bench-experiments/THIRD-PARTY-NOTICES$' "$work/contents.txt" ||
  problem "the package has no THIRD-PARTY-NOTICES"
grep -q 'THIRD-PARTY-NOTICES' "$copyright" || problem "copyright does not point to THIRD-PARTY-NOTICES"
cmp -s "$root/usr/share/doc/bench-experiments/THIRD-PARTY-NOTICES" "$(dirname "$0")/../../THIRD-PARTY-NOTICES" ||
  problem "the packaged THIRD-PARTY-NOTICES differs from the project's"

# The browser edition, one HTML file, where it was built.
if [ -n "$web_page" ] && [ -f "$web_page" ]; then
  grep -q '^-rw-r--r-- .* \./usr/share/bench-experiments/bench-experiments\.html$' "$work/contents.txt" ||
    problem "the package lacks -rw-r--r-- ./usr/share/bench-experiments/bench-experiments.html"
  cmp -s "$root/usr/share/bench-experiments/bench-experiments.html" "$web_page" ||
    problem "the packaged bench-experiments.html differs from the built one"
else
  echo "note: the browser edition is not built here; its place in the package is not checked"
fi

[ $failed -eq 0 ] && echo "ok: $(wc -l <"$work/contents.txt") entries, Depends: $depends"
exit $failed
