#!/usr/bin/env bash
# Try again resumes where the video stopped, in the real window: build/lume on a private Xvfb
# display, live, with a stand-in yt-dlp whose stream is a twenty-second clip on a server on
# 127.0.0.1 that sends the first half of the clip and then nothing. The video plays until the
# data runs out and the player gives the stream up as stalled; the stand-in then offers a
# stream that is served whole, and "Try again" plays it from where the first one stopped, not
# from 0:00. Screenshots go to OUTDIR (stalled.png, resumed.png); the places are printed.
#
#     stall_resume_window_test.sh LUME SOURCE_DIR OUTDIR
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../../scripts/lib/window_test.sh"
source "$here/../window/service_stand_ins.sh"
keep_off_the_network

lume=$1 source_dir=$2 out=$3
fail_logs=("$out/*.log")
rm -rf "$out"
mkdir -p "$out"
skip_without_tools Xvfb xdotool python3 xwd convert gst-launch-1.0

app_pid=
service_pid=
clips_pid=
xvfb_pid=
stop_at_exit app_pid service_pid clips_pid xvfb_pid
start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"

make_clip "$out/clip.webm"
start_clip_server "$out" --stall-midway /midway/
write_stand_in_ytdlp "$out/bin" "$source_dir"
stand_in_stream "$out/bin" any "$clips/midway/clip.webm"
start_live_stand_in "$source_dir" "$out"
use_private_folders "$out"
export PATH=$out/bin:$PATH

start_window "$out/lume.log" "$lume"
wait_first_frame "$out/lume.log"
wait_until 30 card_drawn 240 200 || fail "Home shows no card of the feed"
click 240 200
wait_log "stream loaded into player" 20
# The first half plays; then nothing comes and the player gives the stream up.
wait_log "playback error" 60
shot stalled

# A stream served whole, and "Try again" (where the watch page of a 1280 x 900 window puts it).
stand_in_stream "$out/bin" any "$clips/clip.webm"
click 533 372
wait_log "again, to resume at" 10
stopped=$(grep -o "again, to resume at [0-9.]*" "$out/lume.log" | tail -n 1 | grep -o "[0-9.]*$")
echo "figure: the stream stalled at ${stopped} s"
awk -v at="$stopped" 'BEGIN { exit !(at >= 3) }' || fail "the place it stopped at (${stopped} s) was not kept"
wait_log "resumed the stream of .* at" 30
resumed=$(grep -o "resumed the stream of .* at [0-9.]*" "$out/lume.log" | tail -n 1 | grep -o "[0-9.]*$")
echo "figure: Try again resumed at ${resumed} s"
awk -v a="$stopped" -v b="$resumed" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 3) }' \
  || fail "resumed at ${resumed} s, not near ${stopped} s"
sleep 2
shot resumed
[ "$(grep -c "playback error" "$out/lume.log")" -eq 1 ] || fail "the resumed stream failed too"
terminate 5
[ "$exit_status" -eq 0 ] || fail "lume exited with status $exit_status"
echo "stall resume window test passed"
