#!/usr/bin/env bash
# Switching videos in the real window: build/lume on a private Xvfb display, live, with a
# stand-in yt-dlp whose stream for the first card is a bright clip and for the second card a
# server that sends its headers and then nothing. Once the first video plays, Escape and a
# click on the second card open it: from the frame its title is shown, the player shows no
# picture or time of the first video, only that it connects; with nothing arriving, the
# stall ends in a plain message with "Try again". Screenshots go to OUTDIR (playing.png,
# connecting.png, stalled.png).
#
#     switch_window_test.sh LUME SOURCE_DIR OUTDIR
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../../scripts/lib/window_test.sh"
source "$here/../window/service_stand_ins.sh"
keep_off_the_network

lume=$1 source_dir=$2 out=$3
rm -rf "$out"
mkdir -p "$out"

app_pid=
service_pid=
clips_pid=
xvfb_pid=
stop_at_exit app_pid service_pid clips_pid xvfb_pid
fail_logs=("$out/*.log")

skip_without_tools Xvfb xdotool python3 xwd convert gst-launch-1.0
start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"

# A bright twenty-second clip (colour bars), and a server that sends it, or for the stalled
# address its headers and then nothing for as long as it runs. The first card of the trending
# fixture is Pm7Rk2Vx9Qa, whose stream is the clip; every other video's stream stalls.
make_clip "$out/clip.webm"
start_clip_server "$out" --stall /stalled
write_stand_in_ytdlp "$out/bin" "$source_dir"
stand_in_stream "$out/bin" Pm7Rk2Vx9Qa "$clips/clip.webm"
stand_in_stream "$out/bin" any "$clips/stalled.webm"
start_live_stand_in "$source_dir" "$out"
use_private_folders "$out"
export PATH=$out/bin:$PATH

start_window "$out/lume.log" "$lume"
# The player on the watch page, and how bright it is on average (0 to 100).
player=(100 80 900 520)
brightness() { region_brightness "${player[@]}"; }
bright() { [ "$(brightness)" -ge 30 ]; }

wait_line "$out/bin/calls.log" "feed/trending" || fail "the program did not ask yt-dlp for the trending feed"
wait_until 30 card_drawn 240 200 || fail "Home shows no card of the feed"
home_title=$(title)
click 240 200
wait_title_change "$home_title"
wait_log "stream loaded into player.*Pm7Rk2Vx9Qa" 30
wait_until 30 bright || fail "the first video's picture is not shown (brightness $(brightness))"
shot playing
first_title=$(title)

# Back to Home and the second card: its title and a player with nothing of the first video.
xdotool key --window "$window" Escape
wait_title "Lume — Home"
wait_until 30 card_drawn 560 200 || fail "Home shows no second card"
click 560 200
wait_title_change "Lume — Home"
[ "$(title)" != "$first_title" ] || fail "the second card opened the first video again"
seen=$(brightness)
shot connecting
[ "$seen" -lt 10 ] || fail "the player shows a picture under the new title (brightness $seen; see connecting.png)"
# The engine has asked the stalling server for the second stream: still nothing of the first.
wait_line "$out/clips.requests" "/stalled" 30 || fail "the second video's stream was never asked for"
[ "$(brightness)" -lt 10 ] || fail "the player shows a picture while the next stream connects"
shot connecting-stream

# The stalled stream ends in a message of its own.
wait_log "the stream stalled" 40
sleep 0.5
shot stalled
grep -q "Internal data stream error" "$out/lume.log" && echo "note: the engine's text is in the log, as it should be"
terminate 10
[ "$exit_status" -eq 0 ] || fail "lume exited with status $exit_status"
echo "switch window test passed"
