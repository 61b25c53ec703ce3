#!/usr/bin/env bash
# A shared queue of 10,000 videos in the real window under Xvfb. The reference Automerge
# (tools/automerge-node) writes the library document another replica would; the live
# application opens it with a stand-in yt-dlp whose trending feed holds the queued videos. The
# Queue page opens from the rail; End reaches the last queued video and Page Up walks back
# through rows that are drawn, never the empty room of rows not built; the program stays
# responsive throughout. Screenshots of each step stay in OUTDIR.
#
#     long_queue_window_test.sh LUME SOURCE_DIR OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
keep_off_the_network

lume=$1
source_dir=$2
out=$3
count=10000
rm -rf "$out"
mkdir -p "$out/bin" "$out/data" "$out/state" "$out/home"

xvfb_pid=
app_pid=
stop_at_exit app_pid xvfb_pid
fail_logs=("$out/lume.log" "$out/bin/calls.log")

skip_without_tools Xvfb xdotool xwd convert python3 node
automerge_node=$source_dir/tools/automerge-node
if [ ! -d "$automerge_node/node_modules/@automerge" ]; then
  [ "${CI:-}" = true ] && fail "tools/automerge-node/node_modules is missing (scripts/setup installs it)"
  echo "SKIP: tools/automerge-node/node_modules is missing"
  exit 77
fi

# The queue, as another replica writes it.
(cd "$automerge_node" && node make_long_queue.js "$out/data/orvo/lume/library.automerge" "$count" "Lq") \
  || fail "the reference Automerge could not write the queue"
# The trending feed: the recorded one's first entry again for every queued id, titled by its
# place in the queue, without its pictures (nothing here serves them) so that the whole
# listing stays within what the backend reads of yt-dlp's output.
python3 - "$source_dir/apps/lume/tests/data/ytdlp/trending.json" "$out/bin/trending.json" "$count" <<'PY' \
  || fail "could not write the trending feed"
import json, sys
source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
feed = json.load(open(source))
first = feed["entries"][0]
entries = []
for i in range(count):
    entry = {key: first[key] for key in ("_type", "ie_key", "duration", "channel_id", "channel",
                                          "uploader_id", "view_count")}
    entry["id"] = "Lq" + str(i).zfill(9)
    entry["url"] = "https://www.youtube.com/watch?v=" + entry["id"]
    entry["title"] = "Queued video %d" % (i + 1)
    entries.append(entry)
feed["entries"] = entries
json.dump(feed, open(target, "w"))
PY
cat >"$out/bin/yt-dlp" <<SH
#!/bin/sh
echo "\$*" >>"$out/bin/calls.log"
for last; do :; done
case "\$*" in
  *--version*) echo 2024.12.23 ;;
  *--print*-f*) cat "$source_dir/apps/lume/tests/data/ytdlp/source.txt" ;;
  *--print*) cat "$source_dir/apps/lume/tests/data/ytdlp/video.txt" ;;
  *) case "\$last" in
       */feed/trending) cat "$out/bin/trending.json" ;;
       *) exit 1 ;;
     esac ;;
esac
SH
chmod +x "$out/bin/yt-dlp"

start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"
# Nothing answers here: the live service and the community services fail at once.
export ORVO_LUME_LIVE_ORIGIN=http://127.0.0.1:9
export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state HOME=$out/home PATH=$out/bin:$PATH
start_window "$out/lume.log" "$lume"

# The page right of the rail.
page=(200 120 1000 640)
# How many colours the page shows: rows with thumbnails and text show hundreds, an empty box
# a handful.
rows_drawn() { [ "$(region_colours "${page[@]}")" -gt 100 ]; }
expect_rows() {
  rows_drawn || { shot "$1"; fail "$1: the page shows $(region_colours "${page[@]}") colours, not rows"; }
}
# press KEY: sends the key to the window and returns once the page shows something else (the
# first frame drawn after it, not a settled one).
press() {
  local before
  before=$(region_digest "${page[@]}")
  xdotool key --window "$window" "$1"
  # shellcheck disable=SC2317 # called through wait_until
  page_moved() { [ "$(region_digest "${page[@]}")" != "$before" ]; }
  wait_until 20 page_moved || fail "$1 did not move the queue"
}

wait_title "^Lume — Home$" 30
wait_line "$out/bin/calls.log" "feed/trending" 20 || fail "the trending feed was not asked for"
wait_until 60 card_drawn 240 200 || fail "Home shows no card of the feed"
shot home

# The rail's Queue entry.
click 43 360
wait_title "^Lume — Shared watch queue$" 30
wait_until 30 rows_drawn
shot queue-top
expect_rows queue-top
top=$(settled_digest "${page[@]}")

# The keyboard alone, the pointer outside the page: End reaches the last queued video.
xdotool mousemove --window "$window" 1270 890
press End
end=$(settled_digest "${page[@]}")
shot queue-end
[ "$end" != "$top" ] || fail "End did not scroll the queue"
expect_rows queue-end
for ((i = 0; i < 5; i++)); do
  press Prior
  expect_rows "queue-page-up-$i"
done
shot queue-paged-up
xdotool key --window "$window" Home
# shellcheck disable=SC2317 # called through wait_until
page_is_top() { [ "$(region_digest "${page[@]}")" = "$top" ]; }
wait_until 20 page_is_top || { shot queue-home; fail "Home did not return to the top of the queue"; }
[ "$(title)" = "Lume — Shared watch queue" ] || fail "the page changed: $(title)"
kill -0 "$app_pid" || fail "lume exited"
echo "long queue window test passed"
