#!/usr/bin/env bash
# Runs springbox in a real terminal (tmux) and checks what a person sees: the column header with one live
# row under it, rewritten in place, then the summary. Exits with 77 (skipped) when tmux is not installed.
set -euo pipefail
program="$1"
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed (apt-get install tmux)"
  exit 77
fi
work=$(mktemp -d)
# A tmux server of its own, its socket in the scratch directory: no other session is touched and nothing
# is left behind.
tmux_() { tmux -S "$work/tmux.socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

screen=""
fail() { echo "FAIL: $1"; echo "---- screen ----"; echo "$screen"; exit 1; }

# Waits until at least COUNT lines of the screen contain TEXT, polling, for at most 10 s.
wait_for() {
  local text="$1" count="${2:-1}" deadline=$((SECONDS + 10)) seen
  for (( ; ; )); do
    screen=$(tmux_ capture-pane -p -t live 2>/dev/null) || screen=""
    seen=$(printf '%s\n' "$screen" | grep -c -F -- "$text" || true)
    [ "$seen" -ge "$count" ] && return
    [ "$SECONDS" -lt "$deadline" ] || fail "waited 10 s for $count line(s) with '$text'"
    sleep 0.05
  done
}

last_help_line='Enter "quit" to exit the program.'
tmux_ new-session -d -s live -x 100 -y 60 -c "$work" "$program"
wait_for "$last_help_line" 1
tmux_ send-keys -t live '0.3 1' Enter
wait_for "$last_help_line" 2
tmux_ send-keys -t live 'begin' Enter
wait_for 'Enter name for output file'
tmux_ send-keys -t live 'live' Enter
wait_for 'Experiment ended successfully.'

header='| Time (s) | Force (N) | Accel (m/s^2) |'
line=$(printf '%s\n' "$screen" | grep -n -F -x "$header" | cut -d: -f1) || fail "no column header"
[ "$(printf '%s\n' "$line" | wc -l)" -eq 1 ] || fail "more than one column header"
row=$(printf '%s\n' "$screen" | sed -n "$((line + 1))p")
[[ "$row" =~ ^\|\ +0\.30\ \|\ +[0-9]+\.[0-9][0-9]\ \|\ +\+1\.00\ \|$ ]] || fail "live row is not the last row: '$row'"
rows=$(printf '%s\n' "$screen" | grep -c -E '^\| +[0-9]+\.[0-9]{2} \|' || true)
[ "$rows" -eq 1 ] || fail "expected one live row on screen, saw $rows"
[ -z "$(printf '%s\n' "$screen" | sed -n "$((line + 2))p")" ] || fail "no empty line after the live row"
[ "$(printf '%s\n' "$screen" | sed -n "$((line + 3))p")" = "Experiment ended successfully." ] || fail "no summary"
[ -f "$work/live.txt" ] || fail "no results file"
echo "PASS"
