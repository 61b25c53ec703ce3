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

lume=$1
out=$2
rm -rf "$out"
mkdir -p "$out/data" "$out/config" "$out/state"

xvfb_pid=
lume_pid=
stop_at_exit lume_pid xvfb_pid
fail_logs=("$out/lume.out")

require_tools Xvfb xdotool xwd convert

start_private_xvfb 1280x800 "$out/xvfb.log" || fail "Xvfb did not start"
# The live application asks the desktop's Secret Service for its device-sync key. There is none
# here: a session bus that cannot be reached keeps it (and libsecret's autolaunch of a bus on
# this display) out, and device sync reports that it is unavailable.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"

# The shared library document and the history go to the test's own folders.
XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config" XDG_STATE_HOME="$out/state" \
  "$lume" --route home --window-size 1280x800 >"$out/lume.out" 2>&1 &
lume_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$lume_pid" | head -n 1)
[ -n "$window" ] || fail "no visible Lume window"
xdotool mousemove --window "$window" 1270 790

# The colour of one pixel of the window, as "r,g,b".
pixel() {
  xwd -silent -id "$window" 2>/dev/null | convert xwd:- -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info: 2>/dev/null
}
# Waits up to 20 s until the pixel satisfies the test ("is COLOUR" or "not COLOUR").
wait_pixel() {
  local x=$1 y=$2 how=$3 colour=$4 what=$5 seen i
  for ((i = 0; i < 100; i++)); do
    seen=$(pixel "$x" "$y")
    if [ "$how" = is ] && [ "$seen" = "$colour" ]; then return 0; fi
    if [ "$how" = not ] && [ -n "$seen" ] && [ "$seen" != "$colour" ]; then return 0; fi
    kill -0 "$lume_pid" 2>/dev/null || fail "lume exited while waiting for $what"
    sleep 0.2
  done
  fail "$what: pixel ($x,$y) is '$seen', expected $how '$colour'"
}

# The pixel once it has stopped changing: the scrim and pictures fade in, and a slow
# build (the sanitizers) can be read in the middle of a fade. Stable means the same
# colour over three reads half a second apart, within 20 s.
settled_pixel() {
  local x=$1 y=$2 last seen same=0 i
  last=$(pixel "$x" "$y")
  for ((i = 0; i < 40; i++)); do
    sleep 0.5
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
