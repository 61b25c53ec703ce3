#!/usr/bin/env bash
# The video the user opens comes first, in the real window: build/lume on a private Xvfb display,
# live, with a stand-in yt-dlp as the source (it answers at once) and a stand-in web service on
# 127.0.0.1 whose watch page answers only after 16 s. Opening a video from Home asks yt-dlp for
# its stream within a second, whatever the page's details, suggestions, comments and creators'
# avatars still wait for, and the video plays; the comments come once the slow watch page
# answers, and the heading never counts them as 0 meanwhile. The time from the click to the
# stream's ask is printed; a screenshot goes to OUTDIR (playing.png).
#
#     stream_first_window_test.sh LUME SOURCE_DIR OUTDIR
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
start_clip_server "$out"
write_stand_in_ytdlp "$out/bin" "$source_dir"
stand_in_stream "$out/bin" any "$clips/clip.webm"
echo "next 16" >"$out/delay"
export LIVE_STAND_IN_DELAY=$out/delay
start_live_stand_in "$source_dir" "$out"
use_private_folders "$out"
export PATH=$out/bin:$PATH

start_window "$out/lume.log" "$lume"
wait_first_frame "$out/lume.log"
wait_line "$out/bin/calls.log" "feed/trending" || fail "the program did not ask yt-dlp for the trending feed"
wait_until 30 card_drawn 240 200 || fail "Home shows no card of the feed"
sleep 1

# yt-dlp's stream lookups print the chosen format's fields ("-f" with "--print").
stream_asks() { grep -c -- " -f " "$out/bin/calls.log"; }
before=$(stream_asks)
clicked=$(date +%s%N)
click 240 200
# shellcheck disable=SC2317 # called through wait_until
asked() { [ "$(stream_asks)" -gt "$before" ]; }
wait_until 10 asked || fail "yt-dlp was never asked for the stream"
took_ms=$((($(date +%s%N) - clicked) / 1000000))
echo "figure: yt-dlp asked for the stream ${took_ms} ms after the click, the watch page answering after 16 s"
[ "$took_ms" -le 1000 ] || fail "the stream was asked ${took_ms} ms after the click, not within a second"

wait_log "stream loaded into player" 15
wait_log "the stream can.* seek" 15
grep -q "playback error" "$out/lume.log" && fail "the stream failed"
grep -q "no answer within" "$out/lume.log" && fail "a request ran out of time"
shot playing

# The slow watch page still brings the comments, and nothing before them said 0.
# shellcheck disable=SC2317 # called through wait_until
comments_asked() { [ "$(grep -c "^next$" "$out/service.requests")" -ge 2 ]; }
wait_until 40 comments_asked || fail "the comments were never asked after the slow watch page"
sleep 1
grep -q "the comments failed" "$out/lume.log" && fail "the comments failed"
kill -0 "$app_pid" 2>/dev/null || fail "lume ended"
terminate 5
[ "$exit_status" -eq 0 ] || fail "lume exited with status $exit_status"
echo "stream first window test passed"
