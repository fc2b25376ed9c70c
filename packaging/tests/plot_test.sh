#!/bin/sh
# Tests of springbox-plot.
#   plot_test.sh real-run  PLOT WORKDIR SPRINGBOX   plot the results file of a short real run
#   plot_test.sh collision PLOT WORKDIR RESULTS     plot a results file of a run that ended in a collision
#   plot_test.sh refuses   PLOT WORKDIR RESULTS     files that are not results files are refused
#   plot_test.sh run-sh    RUN_SH WORKDIR RESULTS   the same tool through ./run.sh springbox-plot, from the
#                                                   user's directory
# All but refuses draw images and exit with 77 (skipped) when gnuplot is not installed; refusals need no gnuplot.
set -u
mode=$1
plot=$2
work=$3
arg=$4
width=1024
height=768

fail() {
  echo "FAIL: $*"
  exit 1
}

# The width and height stored in a PNG's header (bytes 16 to 23, big-endian), after checking its signature.
png_size() {
  [ "$(od -An -c -j1 -N3 "$1" | tr -d ' ')" = PNG ] || return 1
  od -An -tu1 -j16 -N8 "$1" | awk '{
    printf "%dx%d\n", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8
  }'
}

expect_png() {
  [ -s "$1" ] || fail "no image $1"
  size=$(png_size "$1") || fail "$1 is not a PNG file"
  [ "$size" = "${width}x$height" ] || fail "$1 is $size, not ${width}x$height"
}

case $mode in
real-run | collision | run-sh)
  if ! command -v gnuplot >/dev/null 2>&1; then
    echo "SKIP: gnuplot is not installed (apt-get install gnuplot-nox)"
    exit 77
  fi
  ;;
esac

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

case $mode in
real-run)
  # 0.3 s at 2 m/s^2, sampled every 0.01 s: rows at 0.00 to 0.30 s, the run ends without collision.
  printf '0.3 2\nbegin\nrun\nquit\n' | "$arg" >terminal.txt || fail "springbox failed"
  [ "$(sed -n '1p;3p' run.txt)" = "Varno 2020 - Experiment 2
Experiment sequence:" ] || fail "run.txt does not start like a results file"
  rows=$(grep -c '^|  *[0-9]*\.[0-9][0-9] |  *-*[0-9]*\.[0-9][0-9] |  *+2\.00 |$' run.txt)
  [ "$rows" -eq 31 ] || fail "run.txt has $rows rows at +2.00, not 31"
  [ "$(tail -n 1 run.txt)" = "Experiment ended successfully." ] || fail "run.txt does not end successfully"
  "$plot" run.txt >plot.out 2>&1 || { cat plot.out; fail "springbox-plot failed"; }
  [ -s plot.out ] && [ "$(cat plot.out)" = "springbox-plot: wrote run.png" ] || fail "unexpected output: $(cat plot.out)"
  expect_png run.png
  # No collision: no closing sentence shown and no collision mark.
  "$plot" --script run.txt >script.gp || fail "springbox-plot --script failed"
  grep -q 'Experiment ended' script.gp && fail "a successful run shows its closing sentence"
  grep -q '^set arrow' script.gp && fail "a successful run has a collision mark"
  ;;
collision)
  "$plot" "$arg" collision.png >plot.out 2>&1 || { cat plot.out; fail "springbox-plot failed"; }
  expect_png collision.png
  "$plot" --script "$arg" >script.gp || fail "springbox-plot --script failed"
  # The caption is the closing sentence; the mark stands at the time of the last row, 0.86 s.
  grep -q "^set label .*'Masses and/or the box collided. Experiment ended.' at screen" script.gp ||
    fail "the closing sentence is not shown"
  grep -q '^set arrow 1 from 0.86, graph 0 to 0.86, graph 1' script.gp || fail "no collision mark at 0.86 s"
  # The sequence listing is the title, indentation kept.
  grep -q "^set label .*'    Accelerate the box with a = -5.00 m/s^2 for 0.20 seconds.'" script.gp ||
    fail "the sequence listing is not shown"
  # Both panels share one time axis, from the first row to just past the last.
  [ "$(grep -c '^set xrange' script.gp)" -eq 1 ] || fail "the panels do not share one time range"
  grep -q '^set xlabel "Time (s)"' script.gp && grep -q '^set ylabel "Motor force (N)"' script.gp &&
    grep -q '^set ylabel "Commanded acceleration (m/s^2)"' script.gp || fail "axis labels or units are missing"
  # File names reach gnuplot literally: quotes, backslashes and backquotes (command substitution) included.
  name='it'"'"'s "a" \`echo b`'
  cp "$arg" "$name.txt"
  "$plot" "$name.txt" >plot.out 2>&1 || { cat plot.out; fail "springbox-plot failed on a file name with quotes"; }
  expect_png "$name.png"
  ;;
refuses)
  # Each case: a file that is not a results file, and the reason the message must give.
  : >empty.txt
  printf 'Some notes\nabout springs\n' >notes.txt
  sed -n '1,9p' "$arg" >no_rows.txt
  sed '10s/16.48/16,48/' "$arg" >bad_row.txt
  sed '3s/Experiment/Current experiment/' "$arg" >terminal_listing.txt
  { cat "$arg"; printf '\nExperiment ended successfully.\n'; } >two_endings.txt
  printf '\211PNG\r\n\032\n' >image.txt
  while IFS='|' read -r file reason; do
    rm -f out.png
    "$plot" "$file" out.png >stdout.txt 2>stderr.txt
    status=$?
    [ $status -eq 1 ] || fail "$file: exit status $status, not 1"
    [ -s stdout.txt ] && fail "$file: wrote to standard output: $(cat stdout.txt)"
    expected="springbox-plot: $file is not a springbox results file: $reason"
    [ "$(cat stderr.txt)" = "$expected" ] || fail "$file: message '$(cat stderr.txt)', not '$expected'"
    [ -e out.png ] && fail "$file: an image was written"
    echo "ok: $file refused"
  done <<'CASES'
empty.txt|the file is empty
notes.txt|line 1 is not the banner "Varno 2020 - Experiment 2"
no_rows.txt|the results table has no rows
bad_row.txt|line 10 is not a row of the results table
terminal_listing.txt|line 3 is not "Experiment sequence:"
two_endings.txt|line 56 follows the closing sentence
image.txt|line 1 is not the banner "Varno 2020 - Experiment 2"
CASES
  "$plot" missing.txt 2>stderr.txt
  [ $? -eq 1 ] && [ "$(cat stderr.txt)" = "springbox-plot: cannot read 'missing.txt': no such file" ] ||
    fail "a missing file is not reported: $(cat stderr.txt)"
  "$plot" 2>/dev/null
  [ $? -eq 2 ] || fail "no argument is not a usage error"
  ;;
run-sh)
  # $plot is run.sh here. It runs the tool in the directory it is called from: a relative name is found
  # there and the picture lands beside it.
  cp "$arg" run.txt
  "$plot" springbox-plot run.txt >plot.out 2>&1 || { cat plot.out; fail "./run.sh springbox-plot failed"; }
  [ "$(cat plot.out)" = "springbox-plot: wrote run.png" ] || fail "unexpected output: $(cat plot.out)"
  expect_png run.png
  "$plot" springbox-plot run.txt picture.png >/dev/null 2>&1 || fail "./run.sh springbox-plot FILE OUT failed"
  expect_png picture.png
  # A file that is not a results file: the tool's own message and status.
  printf 'Some notes\n' >notes.txt
  "$plot" springbox-plot notes.txt >stdout.txt 2>stderr.txt
  status=$?
  [ $status -eq 1 ] || fail "notes.txt: exit status $status, not 1"
  expected='springbox-plot: notes.txt is not a springbox results file: line 1 is not the banner "Varno 2020 - Experiment 2"'
  [ "$(cat stderr.txt)" = "$expected" ] || fail "notes.txt: message '$(cat stderr.txt)', not '$expected'"
  [ -e notes.png ] && fail "notes.txt: an image was written"
  # --help names every command.
  "$plot" --help >help.txt || fail "./run.sh --help failed"
  for command in beamshot springbox springbox-plot web; do
    grep -q "^  $command " help.txt || fail "./run.sh --help does not list $command"
  done
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "ok: $mode"
