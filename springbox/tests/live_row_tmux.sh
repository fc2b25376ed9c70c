#!/usr/bin/env bash
# Runs springbox in a real terminal (tmux) and checks what a person sees: the column header with one live
# row under it, rewritten in place, then the summary.
set -euo pipefail
program="$1"
work=$(mktemp -d)
session="springbox_live_$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT

tmux new-session -d -s "$session" -x 100 -y 60 -c "$work" "$program"
sleep 0.5
tmux send-keys -t "$session" '0.3 1' Enter
sleep 0.3
tmux send-keys -t "$session" 'begin' Enter
sleep 0.3
tmux send-keys -t "$session" 'live' Enter
sleep 2
screen=$(tmux capture-pane -p -t "$session")

fail() { echo "FAIL: $1"; echo "---- screen ----"; echo "$screen"; exit 1; }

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
