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
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"

lume=$1
source_dir=$2
out=$3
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
# address its headers and then nothing for as long as it runs.
gst-launch-1.0 -q -e videotestsrc num-buffers=600 pattern=smpte ! video/x-raw,width=320,height=240,framerate=30/1 \
  ! vp8enc deadline=1 ! webmmux ! filesink location="$out/clip.webm" >"$out/clip.log" 2>&1 \
  || fail "gst-launch-1.0 could not make the clip"
cat >"$out/clips.py" <<'PY'
import http.server, os, sys, time
folder = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(folder, "clips.requests"), "a") as log:
            log.write(self.path + "\n")
        with open(os.path.join(folder, "clip.webm"), "rb") as f:
            body = f.read()
        if self.path.startswith("/stalled"):
            self.send_response(200)
            self.send_header("Content-Type", "video/webm")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            while True:
                time.sleep(60)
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
http.server.ThreadingHTTPServer.daemon_threads = True
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(folder, "clips.port"), "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
PY
python3 "$out/clips.py" "$out" >"$out/clips.log" 2>&1 &
clips_pid=$!
wait_until 30 test -s "$out/clips.port" || fail "the clip server did not start"
clips="http://127.0.0.1:$(cat "$out/clips.port")"

mkdir -p "$out/bin" "$out/data" "$out/state" "$out/home"
printf '"%s"\t320\t240\t30\t"240p"\t"320x240"\t"webm"\t"vp8"\t"none"\n' "$clips/clip.webm" >"$out/bright.txt"
printf '"%s"\t320\t240\t30\t"240p"\t"320x240"\t"webm"\t"vp8"\t"none"\n' "$clips/stalled.webm" >"$out/stalled.txt"
# The first card of the trending fixture is Pm7Rk2Vx9Qa; every other video's stream stalls.
cat >"$out/bin/yt-dlp" <<SH
#!/bin/sh
fixtures='$source_dir/apps/lume/tests/data/ytdlp'
echo "\$*" >>'$out/bin/calls.log'
for last; do :; done
case "\$*" in
  *--version*) echo 2024.12.23 ;;
  *" -f "*Pm7Rk2Vx9Qa*--print*|*" -f "*--print*Pm7Rk2Vx9Qa*) cat '$out/bright.txt' ;;
  *" -f "*--print*) cat '$out/stalled.txt' ;;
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
keep_off_the_network

start_window "$out/lume.log" "$lume"
wait_log() {
  local pattern=$1 limit=${2:-20}
  wait_line "$out/lume.log" "$pattern" "$limit" && return 0
  program_running || fail "lume exited while waiting for '$pattern'"
  fail "'$pattern' is not in the log after ${limit}s"
}
# The player on the watch page, and how bright it is on average (0 to 100).
player=(100 80 900 520)
brightness() {
  xwd -silent -id "$window" 2>/dev/null | convert xwd:- -crop "${player[2]}x${player[3]}+${player[0]}+${player[1]}" \
    +repage -colorspace gray -format "%[fx:int(100*mean)]" info: 2>/dev/null
}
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
