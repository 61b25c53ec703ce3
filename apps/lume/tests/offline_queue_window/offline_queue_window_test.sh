#!/usr/bin/env bash
# Offline, the Queue page shows what the details file holds at once. A queue of 300 videos the
# feed does not hold (written by the reference Automerge, tools/automerge-node), 290 of them in
# the cache folder's details file and the 10 it lacks first in the queue; no service answers and
# yt-dlp fails. Within 2 s of the page being asked for its rows are drawn, down to the queue's
# end (the first ten, which the file lacks, would hold them back).
#
#     offline_queue_window_test.sh LUME SOURCE_DIR OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
keep_off_the_network

lume=$1
source_dir=$2
out=$3
count=300
missing=10
rm -rf "$out"
mkdir -p "$out/bin" "$out/data" "$out/state" "$out/home" "$out/cache/orvo/lume"

xvfb_pid=
app_pid=
stop_at_exit app_pid xvfb_pid
fail_logs=("$out/lume.log")

skip_without_tools Xvfb xdotool xwd convert python3 node
automerge_node=$source_dir/tools/automerge-node
if [ ! -d "$automerge_node/node_modules/@automerge" ]; then
  [ "${CI:-}" = true ] && fail "tools/automerge-node/node_modules is missing (scripts/setup installs it)"
  echo "SKIP: tools/automerge-node/node_modules is missing"
  exit 77
fi
(cd "$automerge_node" && node make_long_queue.js "$out/data/orvo/lume/library.automerge" "$count" "Vd") \
  || fail "the reference Automerge could not write the queue"
# The details of every queued video but the first ten, as an earlier run kept them.
python3 - "$out/cache/orvo/lume/video-details.json" "$count" "$missing" <<'PY'
import json, sys
path, count, missing = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
videos = [{"id": "Vd" + str(i).zfill(9), "title": "Kept video %d" % i, "channel_name": "Keeper",
           "channel_id": "UCkeeper", "duration_s": 61 + i, "thumbnail_url": ""}
          for i in range(missing, count)]
json.dump({"version": 1, "videos": videos}, open(path, "w"))
PY
# Every lookup fails as it would without a network.
cat >"$out/bin/yt-dlp" <<SH
#!/bin/sh
echo "ERROR: unable to download webpage: <urlopen error [Errno -3] Temporary failure in name resolution>" >&2
exit 1
SH
chmod +x "$out/bin/yt-dlp"

start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"
export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state XDG_CACHE_HOME=$out/cache HOME=$out/home
export PATH=$out/bin:$PATH
# A row's thumbnail (a placeholder picture: many colours) where the page would otherwise show
# nothing but its heading and the count of what needs details, in a 1280 x 800 window.
# shellcheck disable=SC2317 # called through wait_until
rows_drawn() { [ "$(region_colours 260 320 140 80)" -gt 40 ]; }

start_window "$out/lume.log" "$lume"
wait_first_frame "$out/lume.log"
click 43 360
wait_title "^Lume — Shared watch queue$" 10
wait_until 2 rows_drawn || { shot queue; fail "the Queue page shows no rows within 2 s"; }
shot queue
# The end of the queue is in the file too.
top=$(region_digest 200 120 1000 640)
xdotool key --window "$window" End
wait_region_change 200 120 1000 640 "$top" 10 || fail "End did not move the Queue page"
rows_drawn || { shot queue-end; fail "the end of the queue shows no rows"; }
shot queue-end
terminate 30
echo "offline queue window test passed"
