#!/usr/bin/env bash
# Opens build/lume on a private Xvfb display larger than its window, parks the pointer outside
# the window and drives it from the keyboard alone with xdotool: Tab walks the controls,
# Page Down pages the focused page to its end (where End lands too) with the pointer nowhere
# near it, the palette opens a video, Alt+Left and Alt+Right walk back and forward. Then the
# pointer's own back and forward buttons (X1 and X2) over the window do the same. In a compact
# window Escape closes the rail and gives the focus back to the menu button. The screen
# shown is read from the window's title, the scrolling from the window's pixels.
#
#     keyboard_window_test.sh LUME OUTDIR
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

require_tools Xvfb xdotool xwd convert md5sum

start_private_xvfb 1600x1000 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"

start_window "$out/lume.out" env XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config" \
  XDG_STATE_HOME="$out/state" "$lume" --route home --window-size 1280x800
# Outside the window: every key below reaches it by keyboard focus alone.
xdotool mousemove 1590 990

# The page below the top bar.
page=(150 120 1100 600)
page_digest() { settled_digest "${page[@]}"; }

wait_title "^Lume — Home$"
wait_first_frame "$out/lume.out"

# Tab walks the controls without leaving the window or changing the page.
xdotool key --window "$window" --delay 80 Tab Tab Tab Tab Tab Tab
[ "$(title)" = "Lume — Home" ] || fail "Tab changed the page: $(title)"
kill -0 "$app_pid" || fail "lume exited on Tab"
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
home=$(page_digest)
xdotool key --window "$window" ctrl+k
wait_region_change "${page[@]}" "$home" || fail "Ctrl+K did not open the palette"
palette=$(region_digest "${page[@]}")
xdotool type --window "$window" --delay 120 ing
wait_region_change "${page[@]}" "$palette" || fail "typing did not change the palette's rows"
xdotool key --window "$window" --delay 150 Return
wait_title_change "Lume — Home"
video=$(title)
# The title as a grep pattern that matches it alone.
video_title="^$(sed 's/[][\.*^$]/\\&/g' <<<"$video")\$"
xdotool key --window "$window" alt+Left
wait_title "^Lume — Home$"
xdotool key --window "$window" alt+Right
wait_title "$video_title"

# The pointer's back and forward buttons, over the window.
xdotool mousemove --window "$window" 640 400
xdotool click 8
wait_title "^Lume — Home$"
xdotool click 9
wait_title "$video_title"

terminate 10

# A compact window: the rail over the page opens from the menu button and Escape closes it,
# giving the focus back to the button (from an entry of the rail), so Return opens it again.
start_window "$out/compact.out" env XDG_DATA_HOME="$out/data" XDG_CONFIG_HOME="$out/config" \
  XDG_STATE_HOME="$out/state" "$lume" --route home --window-size 600x800
xdotool mousemove 1590 990
wait_title "^Lume — Home$"
wait_first_frame "$out/compact.out"
rail=(0 80 86 400)
closed=$(settled_digest "${rail[@]}")
# The menu button, the first stop.
xdotool key --window "$window" Tab Return
wait_region_change "${rail[@]}" "$closed" || fail "Return on the menu button did not show the rail"
open=$(settled_digest "${rail[@]}")
# Into the rail: past the search field to its first entry; Escape hides it.
xdotool key --window "$window" --delay 120 Tab Tab Escape
wait_region_change "${rail[@]}" "$open" || fail "Escape did not hide the rail"
[ "$(settled_digest "${rail[@]}")" = "$closed" ] || fail "the rail is not hidden after Escape"
xdotool key --window "$window" Return
wait_region_change "${rail[@]}" "$closed" || fail "the focus did not go back to the menu button"
[ "$(title)" = "Lume — Home" ] || fail "the keys changed the page: $(title)"

echo "keyboard window test passed"
