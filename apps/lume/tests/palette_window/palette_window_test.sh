#!/usr/bin/env bash
# Opens build/lume on a private Xvfb display and drives the command palette with xdotool:
# Ctrl+K must put the keyboard focus into the palette's input (typed letters change the
# rows), typing keeps working across the rebuilds every letter causes, and the arrow keys
# and Enter reach the rows while the input has focus (Enter opens the selected video).
# The program is watched through pixels of its window: the palette card, the dimmed page
# and the black player each have their own colour.
#
#     palette_window_test.sh LUME OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
keep_off_the_network

lume=$1
out=$2
rm -rf "$out"
mkdir -p "$out/data" "$out/config" "$out/state"

xvfb_pid=
app_pid=
stop_at_exit app_pid xvfb_pid
fail_logs=("$out/lume.out")

require_tools Xvfb xdotool xwd convert

start_private_xvfb 1280x800 "$out/xvfb.log" || fail "Xvfb did not start"
# The live application asks the desktop's Secret Service for its device-sync key. There is none
# here: a session bus that cannot be reached keeps it (and libsecret's autolaunch of a bus on
# this display) out, and device sync reports that it is unavailable.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"

# The shared library document and the history go to the test's own folders.
start_window "$out/lume.out" env XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config" \
  XDG_STATE_HOME="$out/state" "$lume" --route home --window-size 1280x800
xdotool mousemove --window "$window" 1270 790

# Where the third result row lies once there are rows; the short card of the empty
# palette ends above it.
px=640
py=270
page=$(settled_pixel $px $py)
[ -n "$page" ] || fail "could not read the window's pixels"

xdotool key --window "$window" ctrl+k
wait_pixel $px $py not "$page" "the scrim after Ctrl+K"
scrim=$(settled_pixel $px $py)

# Typed letters reach the palette's input only if Ctrl+K gave it the focus.
xdotool type --window "$window" --delay 120 ing
wait_pixel $px $py not "$scrim" "result rows for 'ing'"
rows=$(settled_pixel $px $py)

xdotool type --window "$window" --delay 120 qqq
wait_pixel $px $py is "$scrim" "'No matches' for 'ingqqq'"
xdotool key --window "$window" --delay 120 BackSpace BackSpace BackSpace
wait_pixel $px $py is "$rows" "result rows again for 'ing'"

# The arrows move the selection and Enter opens it; the watch page shows the black player.
xdotool key --window "$window" --delay 150 Down Down Return
wait_pixel $px $py is "0,0,0" "the player of the opened video"
xwd -silent -id "$window" | convert xwd:- "$out/opened.png"

echo "palette window test passed"
