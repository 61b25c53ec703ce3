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
"$lume" >"$out/lume.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no visible window"
xdotool windowmove "$window" 0 0

title() { xdotool getwindowname "$window" 2>/dev/null; }
wait_title() {
  local want=$1 i
  for ((i = 0; i < 150; i++)); do
    [ "$(title)" = "$want" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "lume exited while waiting for '$want'"
    sleep 0.2
  done
  fail "the title is '$(title)', not '$want'"
}
shot() { xwd -silent -id "$window" | convert xwd:- "$out/$1.png"; }
# The page's pixels right of the rail, once two reads agree.
page_digest() {
  local last= seen i
  for ((i = 0; i < 40; i++)); do
    seen=$(xwd -silent -id "$window" | convert xwd:- -crop 1000x640+200+120 rgb:- | md5sum)
    [ "$seen" = "$last" ] && { echo "$seen"; return; }
    last=$seen
    sleep 0.25
  done
  echo "$seen"
}
# How many colours the page right of the rail shows: rows with thumbnails and text show
# hundreds, an empty box a handful.
page_colours() {
  xwd -silent -id "$window" | convert xwd:- -crop 1000x640+200+120 -format %k info:
}
expect_rows() {
  local colours
  colours=$(page_colours)
  [ "$colours" -gt 100 ] || { shot "$1"; fail "$1: the page shows $colours colours, not rows"; }
}

wait_title "Lume — Home"
for ((i = 0; i < 100; i++)); do
  grep -q "feed/trending" "$out/bin/calls.log" 2>/dev/null && break
  sleep 0.2
done
grep -q "feed/trending" "$out/bin/calls.log" 2>/dev/null || fail "the trending feed was not asked for"
sleep 2
shot home

# The rail's Queue entry.
xdotool mousemove --window "$window" 43 360
xdotool click 1
wait_title "Lume — Shared watch queue"
sleep 1
shot queue-top
expect_rows queue-top
top=$(page_digest)

# The keyboard alone, the pointer outside the page: End reaches the last queued video.
xdotool mousemove --window "$window" 1270 890
xdotool key --window "$window" End
sleep 1
end=$(page_digest)
shot queue-end
[ "$end" != "$top" ] || fail "End did not scroll the queue"
expect_rows queue-end
for ((i = 0; i < 5; i++)); do
  xdotool key --window "$window" Prior
  sleep 0.3
  expect_rows "queue-page-up-$i"
done
shot queue-paged-up
xdotool key --window "$window" Home
sleep 0.5
[ "$(page_digest)" = "$top" ] || { shot queue-home; fail "Home did not return to the top of the queue"; }
[ "$(title)" = "Lume — Shared watch queue" ] || fail "the page changed: $(title)"
kill -0 "$app_pid" || fail "lume exited"
echo "long queue window test passed"
