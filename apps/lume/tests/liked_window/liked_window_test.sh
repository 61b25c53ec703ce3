#!/usr/bin/env bash
# A like outlives the run that made it, in the real window under Xvfb. First run: the live
# application with a stand-in yt-dlp; a search, its first result opened, its Like button
# clicked. Second run: offline, with no yt-dlp at all (an empty PATH) and the live service a
# closed port; the video is opened from the History page, where only what the history file
# kept of it is known. Its Like button must show it liked, and one click must unlike it: the
# shared library document the program leaves on disk then holds the like as false (read back
# by automerge-dump). Screenshots of both watch pages stay in OUTDIR.
#
#     liked_window_test.sh LUME AUTOMERGE_DUMP SOURCE_DIR OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../window/stand_in_ytdlp.sh"

lume=$1
automerge_dump=$2
source_dir=$3
out=$4
rm -rf "$out"
mkdir -p "$out/bin" "$out/nobin" "$out/data" "$out/state" "$out/home"

xvfb_pid=
app_pid=
stop_at_exit app_pid xvfb_pid
fail_logs=("$out/*.log")

require_tools Xvfb xdotool python3 xwd convert

write_stand_in_ytdlp "$out/bin" "$source_dir"
start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"
# The live service and the proxy instances are a closed port on loopback.
export ORVO_LUME_LIVE_ORIGIN=http://127.0.0.1:9 ORVO_LUME_INVIDIOUS=http://127.0.0.1:9
export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state HOME=$out/home
keep_off_the_network

video=Kq3vTz8LmP0
title_text="Tiling window managers, one month later"

# The Like button of the watch page, in a 1280 x 800 window at the display's top-left: the
# row of buttons ends at the right, so the button's right part stays where it is whatever its
# count reads.
like_x=530
like_y=720
like=(500 708 46 24)
# The accent blue of a button that is on: its pixels within the Like button.
accent_pixels() {
  xwd -silent -id "$window" 2>/dev/null | convert xwd:- -crop "${like[2]}x${like[3]}+${like[0]}+${like[1]}" +repage \
    -fx "(b > 0.6 && b > r + 0.25) ? 1 : 0" -format "%[fx:int(mean*w*h)]" info: 2>/dev/null || echo 0
}
liked_look() { [ "$(accent_pixels)" -gt 20 ]; }
unliked_look() { [ "$(accent_pixels)" -le 20 ]; }

quit() {
  terminate 10
  [ "$exit_status" -eq 0 ] || fail "lume exited with status $exit_status"
}

# 1. Online: like the first search result.
start_window "$out/first.log" env PATH="$out/bin:$PATH" "$lume"
wait_first_frame "$out/first.log"
wait_title "^Lume — Home$"
# The search field of the top bar.
click 350 33
xdotool type --delay 30 "tiling"
xdotool key Return
wait_line "$out/bin/calls.log" "ytsearch" || fail "lume did not ask yt-dlp to search"
wait_until 60 card_drawn 240 200 || fail "the search page shows no result"
shot search
click 240 200
wait_title "^Lume — $title_text$" 30
sleep 1
shot first-watch-before
wait_until 10 unliked_look || fail "the video shows liked before its Like button was clicked"
click "$like_x" "$like_y"
wait_until 20 liked_look || fail "the Like button did not turn on"
shot first-watch-liked
quit

# 2. Offline, no yt-dlp anywhere: open it from the history.
start_window "$out/second.log" env PATH="$out/nobin" "$lume"
wait_first_frame "$out/second.log"
wait_title "^Lume — Home$"
# History in the rail.
click 42 420
wait_title "^Lume — .*[Hh]istory$" 30
sleep 2
shot history
# The first entry's picture.
wait_until 60 card_drawn 383 193 || fail "the History page shows no entry"
click 383 193
wait_title "^Lume — $title_text$" 30
wait_until 20 liked_look || { shot second-watch-failed; fail "the liked video shows as not liked offline"; }
shot second-watch-liked
click "$like_x" "$like_y"
wait_until 20 unliked_look || fail "one click on Like did not unlike the video"
shot second-watch-unliked
quit

document=$out/data/orvo/lume/library.automerge
[ -f "$document" ] || fail "no shared library document at $document"
"$automerge_dump" "$document" >"$out/library.json" || fail "automerge-dump could not read $document"
python3 - "$out/library.json" "$video" <<'PY' || fail "the like in the saved document is wrong: $(cat "$out/library.json")"
import json, sys
root = json.load(open(sys.argv[1]))["root"]
def winner(map_, key):
    values = map_.get(key) or []
    return values[0] if values else None
lume = winner(root, "lume")["map"]
likes = winner(lume, "likes")["map"]
value = winner(likes, sys.argv[2])
print("like:", value)
assert value is False, value
PY
echo "lume liked window test passed"
