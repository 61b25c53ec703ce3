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
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
keep_off_the_network

lume=$1
source_dir=$2
out=$3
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
  # A private session bus for the media controls that starts no services (no keyring that
  # would put a prompt over the window).
  cat >"$out/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$out</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-run-session --config-file="$out/bus.conf" -- "$0" "$lume" "$source_dir" "$out" --inside
  exit $?
fi

# A twenty-second clip, and a server that answers 404 for it until the file "serve" exists.
gst-launch-1.0 -q -e videotestsrc num-buffers=600 pattern=smpte ! video/x-raw,width=320,height=240,framerate=30/1 \
  ! vp8enc deadline=1 ! webmmux ! filesink location="$out/clip.webm" >"$out/clip.log" 2>&1 \
  || fail "gst-launch-1.0 could not make the clip"
cat >"$out/clips.py" <<'PY'
import http.server, os, sys
folder = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(folder, "clips.requests"), "a") as log:
            log.write(self.path + "\n")
        if not os.path.exists(os.path.join(folder, "serve")):
            self.send_error(404, "Not Found")
            return
        with open(os.path.join(folder, "clip.webm"), "rb") as f:
            body = f.read()
        first, last = 0, len(body) - 1
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes="):
            start, _, end = wanted[6:].partition("-")
            first = int(start or 0)
            last = min(int(end), last) if end else last
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, len(body)))
        else:
            self.send_response(200)
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Type", "video/webm")
        self.send_header("Content-Length", str(last - first + 1))
        self.end_headers()
        self.wfile.write(body[first:last + 1])
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(folder, "clips.port"), "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
PY
python3 "$out/clips.py" "$out" >"$out/clips.log" 2>&1 &
clips_pid=$!
wait_until 30 test -s "$out/clips.port" || fail "the clip server did not start"
clip_url="http://127.0.0.1:$(cat "$out/clips.port")/clip.webm"

mkdir -p "$out/bin" "$out/data" "$out/state" "$out/home"
printf '"%s"\t320\t240\t30\t"240p"\t"320x240"\t"webm"\t"vp8"\t"none"\n' "$clip_url" >"$out/source.txt"
cat >"$out/bin/yt-dlp" <<SH
#!/bin/sh
fixtures='$source_dir/apps/lume/tests/data/ytdlp'
echo "\$*" >>'$out/bin/calls.log'
for last; do :; done
case "\$*" in
  *--version*) echo 2024.12.23 ;;
  *" -f "*--print*) cat '$out/source.txt' ;;
  *--print*) cat "\$fixtures/video.txt" ;;
  *) case "\$last" in
       ytsearch*) cat "\$fixtures/search.json" ;;
       */feed/trending) cat "\$fixtures/trending.json" ;;
       *) cat "\$fixtures/channel.json" ;;
     esac ;;
esac
SH
chmod +x "$out/bin/yt-dlp"
python3 "$source_dir/apps/lume/tests/window/live_stand_in.py" "$source_dir/apps/lume/tests/data/live" \
  "$out/service" >"$out/live-service.log" 2>&1 &
service_pid=$!
wait_until 30 test -s "$out/service" || fail "the live service stand-in did not start"
export ORVO_LUME_LIVE_ORIGIN=$(cat "$out/service")
export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state HOME=$out/home PATH=$out/bin:$PATH

start_window "$out/lume.log" "$lume"
# Waits up to $2 seconds for the pattern in the program's log.
wait_log() {
  local pattern=$1 limit=${2:-20}
  wait_line "$out/lume.log" "$pattern" "$limit" && return 0
  program_running || fail "lume exited while waiting for '$pattern'"
  fail "'$pattern' is not in the log after ${limit}s"
}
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
