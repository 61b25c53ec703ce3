#!/usr/bin/env bash
# The queue button of a video far down a long library, in the real window: the live
# application on a private Xvfb display with a stand-in yt-dlp whose trending feed holds 6,000
# videos. The action tree lists the first 100 videos; the queue buttons of the 101st and of the
# 5,000th still reach their action. Each watch page is opened from the command palette
# (Ctrl+K, the video's title, Enter), its queue button is clicked, and the shared library
# document the program leaves on disk must hold both videos in its queue (read back by
# automerge-dump). Screenshots of both pages, before and after the click, stay in OUTDIR.
#
#     queue_window_test.sh LUME AUTOMERGE_DUMP OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
keep_off_the_network

lume=$1
automerge_dump=$2
out=$3
rm -rf "$out"
mkdir -p "$out/bin" "$out/data" "$out/state" "$out/home"

xvfb_pid=
app_pid=
stop_at_exit app_pid xvfb_pid
fail_logs=("$out/*.log")

require_tools Xvfb xdotool python3 xwd convert

# The feed: 6,000 videos "Clip N of the long feed" with 11-character ids "Q" and ten digits.
python3 - "$out/trending.json" <<'PY'
import json, sys
entries = []
for n in range(1, 6001):
    vid = f"Q{n:010d}"
    entries.append({
        "_type": "url", "ie_key": "Youtube", "id": vid,
        "url": f"https://www.youtube.com/watch?v={vid}",
        "title": f"Clip {n} of the long feed",
        "duration": 60.0 + n % 600,
        "channel_id": f"UCq{n % 40:021d}", "channel": f"Channel {n % 40}",
        "thumbnails": [], "view_count": 1000 + n,
    })
with open(sys.argv[1], "w") as f:
    json.dump({"id": "trending", "title": "Trending", "_type": "playlist", "entries": entries,
               "webpage_url": "https://www.youtube.com/feed/trending"}, f)
PY
# Only the feed answers; every other call (a video's details, its stream) fails at once.
{
  echo '#!/bin/sh'
  echo "echo \"\$*\" >>'$out/bin/calls.log'"
  echo 'for last; do :; done'
  echo 'case "$*" in *--version*) echo 2024.12.23; exit 0 ;; esac'
  echo "case \"\$last\" in */feed/trending) cat '$out/trending.json' ;; *) echo 'ERROR: not in this test' >&2; exit 1 ;; esac"
} >"$out/bin/yt-dlp"
chmod +x "$out/bin/yt-dlp"

start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"
# The live service and the proxy instances are a closed port on loopback.
export ORVO_LUME_LIVE_ORIGIN=http://127.0.0.1:9 ORVO_LUME_INVIDIOUS=http://127.0.0.1:9
export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state HOME=$out/home PATH=$out/bin:$PATH

start_window "$out/lume.log" "$lume"
wait_title "^Lume — Home$"
wait_line "$out/bin/calls.log" "feed/trending" || fail "lume did not ask yt-dlp for the trending feed"
wait_until 60 card_drawn 240 200 || fail "Home shows no card of the feed"
shot home

# The queue button of the watch page, in a 1280 x 800 window at the display's top-left.
queue_x=704
queue_y=720

# The palette's result rows, below its input.
results=(340 150 600 300)
open_and_queue() {
  local n=$1 rows button
  rows=$(settled_digest "${results[@]}")
  xdotool key ctrl+k
  # The palette keeps its last query: replace it.
  xdotool key ctrl+a BackSpace
  xdotool type --delay 20 "Clip $n of the long"
  wait_region_change "${results[@]}" "$rows" 30 || fail "the palette did not open for 'Clip $n of the long'"
  shot "palette-$n"
  xdotool key Return
  wait_title "^Lume — Clip $n of the long feed$" 30
  button=$(settled_digest $((queue_x - 60)) $((queue_y - 18)) 120 36)
  shot "watch-$n-before"
  click "$queue_x" "$queue_y"
  wait_region_change $((queue_x - 60)) $((queue_y - 18)) 120 36 "$button" || fail "the queue button of clip $n did not change"
  shot "watch-$n-after"
}
open_and_queue 101
open_and_queue 5000

# SIGTERM ends the program, which saves the shared document on the way out.
terminate 10
[ "$exit_status" -eq 0 ] || fail "lume exited with status $exit_status"

document=$out/data/orvo/lume/library.automerge
[ -f "$document" ] || fail "no shared library document at $document"
"$automerge_dump" "$document" >"$out/library.json" || fail "automerge-dump could not read $document"
python3 - "$out/library.json" <<'PY' || fail "the queue of the saved document is wrong: $(cat "$out/library.json")"
import json, sys
root = json.load(open(sys.argv[1]))["root"]
def winner(map_, key):
    values = map_.get(key) or []
    return values[0] if values else None
lume = winner(root, "lume")["map"]
queue = winner(lume, "queue")["map"]
queued = sorted(k for k in queue if winner(queue, k) is True)
print("queued:", queued)
assert queued == ["Q0000000101", "Q0000005000"], queued
PY
echo "lume queue window test passed"
