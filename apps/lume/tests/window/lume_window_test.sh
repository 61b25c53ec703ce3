#!/usr/bin/env bash
# Opens build/lume on a private Xvfb display and drives it with xdotool: the sample
# catalogue (--route home; the window's class and icon, read with xprop) and the live application on an empty library with a stand-in
# yt-dlp and a stand-in live service (comments come from it). A click on a card opens its watch screen, Escape returns, SIGTERM ends the
# program cleanly (also while the fetch worker is blocked in yt-dlp), and the watched
# video is in the owner-local history file as the reference Automerge reads it.
#
# The window's title names the page it shows ("Lume — Home"), which is how this test
# sees where the application is.
#
#     lume_window_test.sh LUME SOURCE_DIR OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
keep_off_the_network
source "$(dirname "${BASH_SOURCE[0]}")/stand_in_ytdlp.sh"

lume=$1
source_dir=$2
out=$3
rm -rf "$out"
mkdir -p "$out"

xvfb_pid=
app_pid=
service_pid=
stand_in_pids=
stop_at_exit app_pid service_pid xvfb_pid
at_exit() {
  # The stand-in yt-dlp left sleeping by the blocked-worker check.
  [ -f "$out/live/bin/pids" ] && kill $(cat "$out/live/bin/pids") 2>/dev/null
}
fail_logs=("$out/*.log")

require_tools Xvfb xdotool xprop python3

start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
# The live application asks the desktop's Secret Service for its device-sync key. There is none
# here: a session bus that cannot be reached keeps it (and libsecret's autolaunch of a bus on
# this display) out, and device sync reports that it is unavailable.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"

window=
# Starts lume with the arguments; its output goes to $out/NAME.log.
start() {
  local name=$1
  shift
  start_window "$out/$name.log" "$lume" "$@"
  wait_title "^Lume — Home$"
  wait_first_frame "$out/$name.log"
}
# SIGTERM ends the program: exit status 0 within 5 s, no abort on the way out.
quit() {
  terminate 5
  [ "$exit_status" -eq 0 ] || fail "lume exited with status $exit_status"
  grep -qi "terminate called\|Aborted\|Segmentation" "$out"/*.log && fail "lume did not end cleanly"
  return 0
}

# The first card of the home grid, in a 1280 x 800 window at the display's top-left.
card_x=240
card_y=200

# 1. The sample catalogue.
export XDG_DATA_HOME=$out/sample/data XDG_STATE_HOME=$out/sample/state HOME=$out/sample/home
mkdir -p "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$HOME"
start sample --route home
# The desktop ties the window to Lume's desktop entry by its class, and shows its icon.
wm_class=$(xprop -id "$window" WM_CLASS)
echo "$wm_class"
[ "$wm_class" = 'WM_CLASS(STRING) = "so.orvo.lume", "so.orvo.lume"' ] || fail "the window's class is $wm_class"
icon=$(xprop -id "$window" -notype 32c _NET_WM_ICON | head -c 120)
echo "${icon:0:40}…"
[[ "$icon" == "_NET_WM_ICON = 128, 128, "* ]] || fail "the window has no 128 px icon: $icon"
wait_until 30 card_drawn "$card_x" "$card_y" || fail "the sample catalogue shows no card"
click "$card_x" "$card_y"
wait_title_change "Lume — Home" 30
opened=$(title)
echo "sample: the card opened '$opened'"
xdotool key Escape
wait_title "^Lume — Home$"
# Ctrl+K and keys reach the application; Escape closes the palette before going back.
page=(200 100 1000 600)
home=$(settled_digest "${page[@]}")
xdotool key ctrl+k
wait_region_change "${page[@]}" "$home" || fail "Ctrl+K did not open the palette"
xdotool key Escape
# shellcheck disable=SC2317 # called through wait_until
page_is_home() { [ "$(region_digest "${page[@]}")" = "$home" ]; }
wait_until 20 page_is_home || fail "Escape did not close the palette"
[ "$(title)" = "Lume — Home" ] || fail "the title changed to '$(title)' after Ctrl+K and Escape"
quit

# 2. The live application: an empty library filled by a stand-in yt-dlp.
live=$out/live
mkdir -p "$live/bin" "$live/data" "$live/state" "$live/home"
write_stand_in_ytdlp "$live/bin" "$source_dir"
# The live service is a stand-in on loopback answering from the hand-written answers, so
# nothing leaves the machine.
python3 "$source_dir/apps/lume/tests/window/live_stand_in.py" "$source_dir/apps/lume/tests/data/live" \
  "$live/service" >"$out/live-service.log" 2>&1 &
service_pid=$!
wait_until 30 test -s "$live/service" || fail "the live service stand-in did not start"
export ORVO_LUME_LIVE_ORIGIN=$(cat "$live/service")
export XDG_DATA_HOME=$live/data XDG_STATE_HOME=$live/state HOME=$live/home PATH=$live/bin:$PATH
start live
wait_line "$live/bin/calls.log" "feed/trending" || fail "the live application did not ask yt-dlp for the trending feed"
wait_until 30 card_drawn "$card_x" "$card_y" || fail "the live application shows no card of the feed"
click "$card_x" "$card_y"
wait_title "^Lume — The loudest sound ever recorded$"
# The watch screen's comments come from the live service.
wait_line "$live/service.requests" "^next$" || fail "the live application did not ask the live service for comments"
xdotool key Escape
wait_title "^Lume — Home$"

# A worker blocked in yt-dlp does not hold the program when it is told to end.
echo sleep >"$live/bin/behaviour"
click "$card_x" "$card_y"
wait_title "^Lume — The loudest sound ever recorded$"
wait_until 20 test -s "$live/bin/pids" || fail "the stand-in yt-dlp was not started for the stream"
quit

history_file=$(find "$live/data/orvo/lume/history" -name '*.automerge' | head -n 1)
[ -n "$history_file" ] || fail "no owner-local history file"
[ "$(stat -c %a "$history_file")" = "600" ] || fail "the history file is not owner-only"
if command -v node >/dev/null && [ -d "$source_dir/tools/automerge-node/node_modules/@automerge" ]; then
  read_back=$(cd "$source_dir/tools/automerge-node" && node read_history.js "$history_file") || fail "node could not read $history_file"
  echo "$read_back" | grep -q '"Pm7Rk2Vx9Qa":"{\\"present\\":true' || fail "the watched video is not in the history: $read_back"
elif [ "${CI:-}" = "true" ]; then
  fail "node with tools/automerge-node is needed under CI"
fi
echo "lume window test passed"
