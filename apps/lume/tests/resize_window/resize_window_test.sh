#!/usr/bin/env bash
# Opens build/lume on a private Xvfb display, hides the navigation rail with its toggle,
# and resizes the window across the 760 px breakpoint with xdotool, with the pointer
# outside the window and no other input. Crossing the breakpoint forgets the choice: the
# rail must come back when the window is wide again (and go when it turns compact), each
# time without a key press or a pointer move to wake the program.
#
#     resize_window_test.sh LUME OUTDIR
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

start_private_xvfb 1600x1000 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"

start_window "$out/lume.out" env XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config" \
  XDG_STATE_HOME="$out/state" "$lume" --route home --window-size 1280x800

# A point of the rail's empty stretch between History and Settings, left of any page content.
rx=6
ry=560
wait_first_frame "$out/lume.out"
rail=$(settled_pixel $rx $ry)
[ -n "$rail" ] || fail "could not read the window's pixels"
xwd -silent -id "$window" | convert xwd:- "$out/wide.png"

for round in 1 2; do
  xdotool windowsize "$window" 700 800
  wait_pixel $rx $ry not "$rail" "round $round: the rail gone after narrowing to 700"
  # In the compact window the user opens the rail and closes it again with its toggle (the
  # top bar's left corner), then leaves the window alone: the pointer rests outside it.
  xdotool mousemove --window "$window" 40 33 click 1
  wait_pixel $rx $ry is "$rail" "round $round: the rail opened by its toggle"
  xdotool mousemove --window "$window" 40 33 click 1
  wait_pixel $rx $ry not "$rail" "round $round: the rail closed by its toggle"
  xwd -silent -id "$window" | convert xwd:- "$out/narrow-$round.png"
  xdotool mousemove 1590 990
  sleep 0.5
  # Wide again: crossing the breakpoint forgets the choice, and the rail is back.
  xdotool windowsize "$window" 1280 800
  wait_pixel $rx $ry is "$rail" "round $round: the rail back after widening to 1280"
  xwd -silent -id "$window" | convert xwd:- "$out/wide-$round.png"
done
xwd -silent -id "$window" | convert xwd:- "$out/wide-again.png"

echo "resize window test passed"
