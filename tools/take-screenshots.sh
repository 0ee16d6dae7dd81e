#!/usr/bin/env bash
# Takes the manual's screenshots into docs/images/: the installed lemtaro's
# real window under Xvfb with a window manager, driven through one session on
# the demo kit by xdotool (keys and clicks, as an examiner would). Recording
# goes through the real audio path to a file-backed ALSA device.
#   tools/take-screenshots.sh [BUILD_DIR]     (default: build/, already built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
images=$root/docs/images
screen_w=1600 screen_h=900

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "take-screenshots: $*" >&2
  [ -s "$work/err.txt" ] && sed 's/^/  lemtaro: /' "$work/err.txt" >&2
  exit 1
}

# The programs as installed, so the pictures show what a clinic gets.
cmake --install "$build" --prefix "$work/usr" >/dev/null
lemtaro=$work/usr/bin/lemtaro
QT_QPA_PLATFORM=offscreen "$work/usr/bin/lemtaro-demo-kit" "$work/kit" >/dev/null 2>&1 ||
  fail "cannot write the demo kit"

# A microphone that says a steady voiced sound (two harmonics and some energy
# in the enhanced band), a loudspeaker that plays into a file.
mkdir -p "$work/home"
perl -e 'my $rate = 22050;
  for my $i (0 .. $rate * 60 - 1) {
    my $t = $i / $rate;
    my $v = 5000 * (0.6 + 0.4 * sin(6.2832 * 3 * $t)) *
            (sin(6.2832 * 220 * $t) + 0.5 * sin(6.2832 * 660 * $t) + 0.3 * sin(6.2832 * 3300 * $t));
    print pack("s<", int($v));
  }' >"$work/said.raw"
cat >"$work/home/.asoundrc" <<EOF
pcm.!default { type asym; playback.pcm "speaker"; capture.pcm "microphone" }
pcm.speaker { type file; slave.pcm "null"; file "$work/played.raw"; format "raw" }
pcm.microphone { type file; slave.pcm "null"; file "/dev/null"; infile "$work/said.raw"; format "raw" }
pcm.null { type null }
EOF

source "$root/tools/x-session.sh"
start_x_session "$screen_w" "$screen_h" || fail "no X session"

# Waits (at most 20 s) for a visible window with exactly this title.
wait_for() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) ||
    fail "the window \"$1\" did not appear"
  [ -n "$id" ] || fail "the window \"$1\" did not appear"
  echo "$id"
}
# Waits (at most 10 s) until no visible window has this title.
wait_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window \"$1\" did not close"
}
settle() { sleep 0.7; }
# shot NAME [WxH+X+Y]: the screen, or the part of it given.
shot() {
  settle
  import -window root "$work/shot.png"
  convert "$work/shot.png" ${2:+-crop "$2" +repage} -strip "$images/$1.png"
  echo "docs/images/$1.png"
}
# shot_window NAME ID [MARGIN]: a window with its frame and MARGIN pixels
# (default 24) of what lies around.
shot_window() {
  local x y w h margin=${3:-24}
  read -r x y w h < <(xwininfo -id "$2" |
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
         /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
  x=$((x > margin ? x - margin : 0))
  y=$((y > margin + 20 ? y - margin - 20 : 0))
  shot "$1" "$((w + 2 * margin))x$((h + 2 * margin + 20))+$x+$y"
}
keys() { xdotool key --delay 120 "$@"; }

# Started as the desktop menu starts it, with the demo kit as the last folder
# chosen, and a fixed seed so that every run shows the same pairs.
mkdir -p "$work/home/.config/lemtaro"
printf '[General]\nlast_folder=%s\n' "$work/kit" >"$work/home/.config/lemtaro/lemtaro.conf"
(cd / && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  exec "$lemtaro" --seed 2 --choose-folder >"$work/out.txt" 2>"$work/err.txt") &
app=$!
pids+=($app)
chooser=$(wait_for 選擇測驗資料夾)
sleep 1
mkdir -p "$images"
shot_window 00-choose-folder "$chooser" 2
xdotool windowactivate --sync "$chooser" 2>/dev/null || true
keys Return
window=$(wait_for Orvessa)
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 1.5

# Where things are in the window's client area: the menu bar on top, then the
# content area with its 50-pixel margin, laid out from the screen's size.
swidth=$((screen_w - 20)) sheight=$((screen_h - 12))
client_h=$(xwininfo -id "$window" | awk '/Height:/ {print $2}')
menubar_h=$((client_h - sheight))
row_y=$((sheight - (sheight + 1) / 3))
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
click_content() { click_at $((50 + $1)) $((menubar_h + 50 + $2)); }
button_y=$((row_y + 45))
press_next() { click_content $((swidth - 250 + 80)) "$button_y"; }
press_record_left() { click_content $((150 + 80)) "$button_y"; }
press_enhanced_left() { click_content $((360 + 70)) "$button_y"; }
press_record_right() { click_content $((swidth / 2 + 100 + 80)) "$button_y"; }
press_enhanced_right() { click_content $((swidth / 2 + 300 + 70)) "$button_y"; }
open_setup_menu() { click_at 20 $((menubar_h / 2)); }

shot 01-start

# The subject number.
open_setup_menu
shot 02-setup-menu 480x200+0+0
keys Down Return
dialog=$(wait_for 受測者編號)
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool type --delay 80 S01
shot_window 03-subject-number "$dialog"
keys Return
box=$(wait_for 編號ID)
shot_window 04-subject-confirmed "$box"
keys Return
wait_gone 編號ID

# The first pair, both takes and the left enhanced copy.
press_next
shot 05-pair
press_record_left
settle
press_enhanced_left
settle
press_record_right
settle
shot 06-after-takes

# A message on the status line: a subject number with a slash cannot name a
# file, so the take is refused and the line says why.
open_setup_menu
keys Down Return
dialog=$(wait_for 受測者編號)
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool type --delay 80 "S/02"
keys Return
wait_for 編號ID >/dev/null
keys Return
wait_gone 編號ID
press_record_left
shot 07-status-message

# The audio format window.
open_setup_menu
keys Down Down Return
format_window=$(wait_for 設定)
shot_window 08-audio-format "$format_window"
xdotool windowclose "$format_window" 2>/dev/null || wmctrl -c 設定 || true
wait_gone 設定

# The Help menu, reached from Setup with the arrow key.
open_setup_menu
keys Right
shot 09-help-menu 480x200+0+0
keys Escape Escape

# Subject back to S01, the remaining pairs, and the end of the test.
open_setup_menu
keys Down Return
dialog=$(wait_for 受測者編號)
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool type --delay 80 S01
keys Return
wait_for 編號ID >/dev/null
keys Return
wait_gone 編號ID
for _ in $(seq 7); do
  press_next
  sleep 0.4
done
press_record_right
settle
press_enhanced_right
wait_for "The end" >/dev/null
shot 10-the-end
keys Return
wait_gone "The end"

wmctrl -c Orvessa || fail "cannot ask the window to close"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "lemtaro did not end when its window was closed"
wait "$app" || fail "lemtaro ended with status $?"
ls "$work/kit/wav"
