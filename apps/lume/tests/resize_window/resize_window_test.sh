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

lume=$1
out=$2
rm -rf "$out"
mkdir -p "$out/data" "$out/config" "$out/state"

xvfb_pid=
lume_pid=
stop_at_exit lume_pid xvfb_pid
fail_logs=("$out/lume.out")

require_tools Xvfb xdotool xwd convert

start_private_xvfb 1600x1000 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"

XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config" XDG_STATE_HOME="$out/state" \
  "$lume" --route home --window-size 1280x800 >"$out/lume.out" 2>&1 &
lume_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$lume_pid" | head -n 1)
[ -n "$window" ] || fail "no visible Lume window"
xdotool windowmove "$window" 0 0

pixel() {
  xwd -silent -id "$window" 2>/dev/null | convert xwd:- -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info: 2>/dev/null
}
# The pixel once it has stopped changing (three equal reads a quarter second apart).
settled_pixel() {
  local x=$1 y=$2 last seen same=0 i
  last=$(pixel "$x" "$y")
  for ((i = 0; i < 40; i++)); do
    sleep 0.25
    seen=$(pixel "$x" "$y")
    if [ -n "$seen" ] && [ "$seen" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && break
    else
      same=0
    fi
    last=$seen
  done
  echo "$last"
}
# Waits up to 5 s until the pixel satisfies the test ("is COLOUR" or "not COLOUR").
wait_pixel() {
  local x=$1 y=$2 how=$3 colour=$4 what=$5 seen i
  for ((i = 0; i < 50; i++)); do
    seen=$(pixel "$x" "$y")
    if [ "$how" = is ] && [ "$seen" = "$colour" ]; then return 0; fi
    if [ "$how" = not ] && [ -n "$seen" ] && [ "$seen" != "$colour" ]; then return 0; fi
    kill -0 "$lume_pid" 2>/dev/null || fail "lume exited while waiting for $what"
    sleep 0.1
  done
  xwd -silent -id "$window" | convert xwd:- "$out/failed.png" 2>/dev/null
  fail "$what: pixel ($x,$y) is '$seen', expected $how '$colour' (see $out/failed.png)"
}

# A point of the rail's empty stretch between History and Settings, left of any page content.
rx=6
ry=560
sleep 1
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
