#!/bin/sh
# Builds the Debian package with CPack and checks what it would install, then installs it into a
# scratch directory (without dpkg) and runs each program there once.
# Usage: deb_test.sh CPACK CPackConfig.cmake WORKDIR
set -u
cpack=$1
config=$2
work=$3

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

[ $failed -eq 0 ] && echo "ok: $(wc -l <"$work/contents.txt") entries, Depends: $depends"
exit $failed
