#!/usr/bin/env bash
# The real window under X with a window manager: closing it with the window
# manager's close control ends the run with exit status 0.
#   window_close_test.sh LEMTARO MAKE_DEMO_KIT
set -u
lemtaro=$1 make_kit=$2
work=$(mktemp -d)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$make_kit" --no-session "$work" >/dev/null 2>&1 || fail "cannot write the kit"
source "$(dirname "$0")/../../tools/x-session.sh"
start_x_session 800 600 || fail "no X session"

(cd "$work" && exec "$lemtaro" >"$work/out.txt" 2>"$work/err.txt") &
app=$!
pids+=($app)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Orvessa$' | head -n 1)
[ -n "$window" ] || fail "the window did not appear"
geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry"
wmctrl -c Orvessa || fail "wmctrl could not ask for the close"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "lemtaro still runs after the close"
wait "$app"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status; stderr: $(cat "$work/err.txt")"
grep -qx "Screen width: 780" "$work/out.txt" || fail "no screen width line"
echo "1 passed, 0 failed"
