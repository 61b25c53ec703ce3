#!/usr/bin/env bash
# A stream that fails, in the real window: build/lume on a private Xvfb display, live, with a
# stand-in yt-dlp whose stream address points at a clip server on 127.0.0.1 that first answers
# 404. Opening a video shows, in place of the picture, why nothing plays (the engine's reason)
# with "Try again"; once the server serves the clip, a click on "Try again" asks for the stream
# afresh and it plays. Screenshots of both states go to OUTDIR (failed.png, playing.png). Then,
# with the window idle (paused, no input), the desktop's media controls (MPRIS on the test's
# private session bus) pause, seek and play it; the time each took to show is printed.
#
#     playback_window_test.sh LUME SOURCE_DIR OUTDIR
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../../scripts/lib/window_test.sh"
source "$here/../window/service_stand_ins.sh"
keep_off_the_network

lume=$1 source_dir=$2 out=$3
if [ "${4:-}" != --inside ]; then
  rm -rf "$out"
  mkdir -p "$out"
fi

app_pid=
service_pid=
clips_pid=
stop_at_exit app_pid service_pid clips_pid
fail_logs=("$out/*.log")

if [ "${4:-}" != --inside ]; then
  skip_without_tools Xvfb xdotool python3 xwd convert gst-launch-1.0 dbus-run-session gdbus
  xvfb_pid=
  stop_at_exit xvfb_pid
  start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
  # A private session bus for the media controls.
  run_on_private_session_bus "$out" "$0" "$lume" "$source_dir" "$out" --inside
  exit $?
fi

# A twenty-second clip, a server that answers 404 for it until the file "serve" exists, and
# the stream of every video there.
make_clip "$out/clip.webm"
start_clip_server "$out" --missing-until "$out/serve"
write_stand_in_ytdlp "$out/bin" "$source_dir"
stand_in_stream "$out/bin" any "$clips/clip.webm"
start_live_stand_in "$source_dir" "$out"
use_private_folders "$out"
export PATH=$out/bin:$PATH

start_window "$out/lume.log" "$lume"
# The player on the watch page.
player=(100 80 900 520)
wait_line "$out/bin/calls.log" "feed/trending" || fail "the program did not ask yt-dlp for the trending feed"
wait_until 30 card_drawn 240 200 || fail "Home shows no card of the feed"
click 240 200
wait_log "playback error" 20
failed=$(settled_digest "${player[@]}")
shot failed
grep -q "Not Found\|not found\|Could not" "$out/lume.log" || fail "the engine gave no reason"
kill -0 "$app_pid" 2>/dev/null || fail "lume ended after the stream failed"

# The clip works now; a click on "Try again" (where the 1280 x 800 window's watch page
# puts it: failed.png shows it).
touch "$out/serve"
requests_before=$(grep -c . "$out/clips.requests")
click 533 372
# shellcheck disable=SC2317 # called through wait_until
asked_again() { [ "$(grep -c . "$out/clips.requests")" -gt "$requests_before" ]; }
wait_until 20 asked_again || fail "Try again did not ask for the stream again"
[ "$(grep -c "stream loaded into player" "$out/lume.log")" -ge 2 ] || wait_log "stream loaded into player.*" 10
# shellcheck disable=SC2317 # called through wait_until
failure_gone() { [ "$(region_digest "${player[@]}")" != "$failed" ]; }
wait_until 20 failure_gone || fail "the player still shows the failure"
shot playing
grep -c "playback error" "$out/lume.log" | grep -qx 1 || fail "the stream failed again after Try again"

# Media controls with the window idle: nothing moves the pointer or presses a key.
mpris=org.mpris.MediaPlayer2.orvo-lume
player_call() {
  gdbus call --session --dest "$mpris" --object-path /org/mpris/MediaPlayer2 \
    --method "org.mpris.MediaPlayer2.Player.$1" "${@:2}" >/dev/null 2>>"$out/gdbus.log"
}
property() {
  gdbus call --session --dest "$mpris" --object-path /org/mpris/MediaPlayer2 \
    --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$1" 2>>"$out/gdbus.log"
}
position() { property Position | sed -E 's/^\(<(int64 )?(-?[0-9]+)>,\)$/\2/'; }
# Runs the command, then waits up to a second for the check; prints how long it took from
# the call's answer (the command queued) to the check passing, which includes starting gdbus
# for the check.
within() {
  local what=$1 command=$2 check=$3 start now i
  eval "$command" || fail "$what: the call failed"
  start=$(date +%s%N)
  for ((i = 0; i < 200; i++)); do
    if eval "$check"; then
      now=$(date +%s%N)
      echo "$what took effect after $(( (now - start) / 1000000 )) ms"
      return 0
    fi
    sleep 0.005
  done
  fail "$what did not take effect within a second"
}
property PlaybackStatus | grep -q Playing || fail "media controls do not say Playing: $(property PlaybackStatus)"
within Pause "player_call Pause" "property PlaybackStatus | grep -q Paused"
sleep 1.5 # the window goes idle: nothing plays or animates
before=$(position)
within Seek "player_call Seek 5000000" '[ "$(position)" -ge $((before + 4000000)) ]'
sleep 1.5
within Play "player_call Play" "property PlaybackStatus | grep -q Playing"
shot after-controls
grep -c "playback error" "$out/lume.log" | grep -qx 1 || fail "the stream failed under the media controls"

terminate 5
[ "$exit_status" -eq 0 ] || fail "lume exited with status $exit_status"
echo "playback window test passed"
