#!/usr/bin/env bash
# A queue of 300 videos the feed does not hold, in the real window under Xvfb, over two runs.
# The reference Automerge (tools/automerge-node) writes the library document another replica
# would; a stand-in yt-dlp answers each video lookup with the recorded video under the asked
# id and counts the lookups. The first run asks for every queued video in the background and,
# once ended, keeps their details in the cache folder; the second run asks for none of them
# and shows the queue's rows all the same. A damaged file is fetched again in a third run.
# Screenshots of the second run's queue stay in OUTDIR.
#
#     video_details_window_test.sh LUME SOURCE_DIR OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
keep_off_the_network

lume=$1
source_dir=$2
out=$3
count=300
rm -rf "$out"
mkdir -p "$out/bin" "$out/data" "$out/state" "$out/home" "$out/cache"

xvfb_pid=
app_pid=
stop_at_exit app_pid xvfb_pid
fail_logs=("$out/lume-*.log")

skip_without_tools Xvfb xdotool xwd convert python3 node
automerge_node=$source_dir/tools/automerge-node
if [ ! -d "$automerge_node/node_modules/@automerge" ]; then
  [ "${CI:-}" = true ] && fail "tools/automerge-node/node_modules is missing (scripts/setup installs it)"
  echo "SKIP: tools/automerge-node/node_modules is missing"
  exit 77
fi
(cd "$automerge_node" && node make_long_queue.js "$out/data/orvo/lume/library.automerge" "$count" "Vd") \
  || fail "the reference Automerge could not write the queue"

fixtures=$source_dir/apps/lume/tests/data/ytdlp
cat >"$out/bin/yt-dlp" <<SH
#!/bin/sh
for last; do :; done
case "\$*" in
  *--version*) echo 2024.12.23 ;;
  *" -f "*--print*) cat '$fixtures/source.txt' ;;
  *--print*)
    id=\${last##*v=}
    echo "\$id" >>'$out/video-calls.log'
    sed "1s/^\"[^\"]*\"/\"\$id\"/" '$fixtures/video.txt' ;;
  *) case "\$last" in
       */feed/trending) cat '$fixtures/trending.json' ;;
       *) exit 1 ;;
     esac ;;
esac
SH
chmod +x "$out/bin/yt-dlp"

start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"
export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state XDG_CACHE_HOME=$out/cache HOME=$out/home
export PATH=$out/bin:$PATH
details=$out/cache/orvo/lume/video-details.json
page=(200 120 1000 640)

lookups() { [ -f "$out/video-calls.log" ] && grep -c . "$out/video-calls.log" || echo 0; }
asked_for_all() { [ "$(sort -u "$out/video-calls.log" 2>/dev/null | grep -c '^Vd')" -ge "$count" ]; }
kept() {
  python3 - "$details" <<'PY'
import json, sys
try:
    videos = json.load(open(sys.argv[1]))["videos"]
except Exception:
    print(0)
else:
    print(sum(1 for v in videos if v["id"].startswith("Vd") and v["title"]))
PY
}
# run NAME: starts the program and waits for Home's feed.
run() {
  start_window "$out/lume-$1.log" "$lume"
  wait_first_frame "$out/lume-$1.log"
  wait_until 60 card_drawn 240 200 || fail "$1: Home shows no card of the feed"
}
# ends the program the way the desktop does, so that it writes what it keeps.
end_run() {
  terminate 30
  [ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"
}
rows_drawn() { [ "$(region_colours "${page[@]}")" -gt 100 ]; }

# The first run asks for every queued video and keeps what came.
run first
wait_until 300 asked_for_all || fail "the first run asked for $(lookups) of $count queued videos"
sleep 2
end_run
first=$(lookups)
[ "$(kept)" -eq "$count" ] || fail "the first run kept $(kept) of $count videos' details"
echo "first run: $first lookups, $(kept) videos kept"

# The second asks for none of them, and the Queue page shows their rows.
run second
click 43 360
wait_title "^Lume — Shared watch queue$" 30
wait_until 30 rows_drawn || { shot second-queue; fail "the second run's queue shows no rows"; }
sleep 10
shot second-queue
end_run
second=$(($(lookups) - first))
[ "$second" -eq 0 ] || fail "the second run asked for $second videos again"
echo "second run: $second lookups"

# A damaged file is ignored: the third run asks again and writes it anew.
printf '{"version":1,"vid' >"$details"
: >"$out/video-calls.log"
run third
wait_until 300 asked_for_all || fail "the third run asked for $(lookups) of $count queued videos"
sleep 2
end_run
[ "$(kept)" -eq "$count" ] || fail "the third run kept $(kept) of $count videos' details"
grep -q "video details\|details of fetched videos" "$out/lume-third.log" \
  || fail "the damaged file was not reported in the log"
echo "third run: $(lookups) lookups after the file was damaged, $(kept) kept again"
echo "video details window test passed"
