#!/usr/bin/env bash
# Opens build/lume on a private Xvfb display larger than its window, parks the pointer outside
# the window and drives it from the keyboard alone with xdotool: Tab walks the controls,
# Page Down pages the focused page to its end (where End lands too) with the pointer nowhere
# near it, the palette opens a video, Alt+Left and Alt+Right walk back and forward. Then the
# pointer's own back and forward buttons (X1 and X2) over the window do the same. The screen
# shown is read from the window's title, the scrolling from the window's pixels.
#
#     keyboard_window_test.sh LUME OUTDIR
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

require_tools Xvfb xdotool xwd convert md5sum

start_private_xvfb 1600x1000 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"

XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config" XDG_STATE_HOME="$out/state" \
  "$lume" --route home --window-size 1280x800 >"$out/lume.out" 2>&1 &
lume_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$lume_pid" | head -n 1)
[ -n "$window" ] || fail "no visible Lume window"
xdotool windowmove "$window" 0 0
# Outside the window: every key below reaches it by keyboard focus alone.
xdotool mousemove 1590 990

title() { xdotool getwindowname "$window" 2>/dev/null; }
wait_title() {
  local how=$1 want=$2 what=$3 seen i
  for ((i = 0; i < 100; i++)); do
    seen=$(title)
    if [ "$how" = is ] && [ "$seen" = "$want" ]; then return 0; fi
    if [ "$how" = not ] && [ -n "$seen" ] && [ "$seen" != "$want" ]; then return 0; fi
    kill -0 "$lume_pid" 2>/dev/null || fail "lume exited while waiting for $what"
    sleep 0.2
  done
  fail "$what: the title is '$seen', expected $how '$want'"
}
# A digest of the page's pixels below the top bar, once two reads agree.
page_digest() {
  local last= seen i
  for ((i = 0; i < 40; i++)); do
    seen=$(xwd -silent -id "$window" | convert xwd:- -crop 1100x600+150+120 rgb:- | md5sum)
    [ "$seen" = "$last" ] && { echo "$seen"; return; }
    last=$seen
    sleep 0.25
  done
  echo "$seen"
}

wait_title is "Lume — Home" "the first page"
sleep 1

# Tab walks the controls without leaving the window or changing the page.
xdotool key --window "$window" --delay 80 Tab Tab Tab Tab Tab Tab
[ "$(title)" = "Lume — Home" ] || fail "Tab changed the page: $(title)"
kill -0 "$lume_pid" || fail "lume exited on Tab"
xdotool key --window "$window" Home
top=$(page_digest)

# Page Down scrolls the page the focus is on, and enough of it reaches the list's end,
# where End lands too; Home returns to the top.
xdotool key --window "$window" Next
paged=$(page_digest)
[ "$paged" != "$top" ] || fail "Page Down did not scroll with the pointer outside the window"
for ((i = 0; i < 30; i++)); do xdotool key --window "$window" Next; done
bottom=$(page_digest)
xwd -silent -id "$window" | convert xwd:- "$out/paged-to-end.png"
xdotool key --window "$window" Home
[ "$(page_digest)" = "$top" ] || fail "Home did not return to the top"
xdotool key --window "$window" End
[ "$(page_digest)" = "$bottom" ] || fail "Page Down did not reach the end that End reaches"
xdotool key --window "$window" Home

# The palette opens a video; Alt+Left goes back, Alt+Right forward again.
xdotool key --window "$window" ctrl+k
sleep 0.5
xdotool type --window "$window" --delay 120 ing
sleep 0.5
xdotool key --window "$window" --delay 150 Return
wait_title not "Lume — Home" "the opened video"
video=$(title)
xdotool key --window "$window" alt+Left
wait_title is "Lume — Home" "Alt+Left"
xdotool key --window "$window" alt+Right
wait_title is "$video" "Alt+Right"

# The pointer's back and forward buttons, over the window.
xdotool mousemove --window "$window" 640 400
xdotool click 8
wait_title is "Lume — Home" "the back button (X1)"
xdotool click 9
wait_title is "$video" "the forward button (X2)"

echo "keyboard window test passed"
