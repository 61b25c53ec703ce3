# Sourced by the window tests that run the live application against stand-ins on 127.0.0.1
# (after scripts/lib/window_test.sh, whose fail and wait_until they use). Sources the stand-in
# yt-dlp beside it (stand_in_ytdlp.sh).
#
#     use_private_folders FOLDER
#
# Gives the program data, state and home folders of its own under FOLDER (made when missing).
#
#     make_clip FILE
#
# Makes a twenty-second 320 x 240 WebM (VP8) clip of colour bars at FILE with gst-launch-1.0;
# fails when it cannot.
#
#     start_clip_server FOLDER [--missing-until FILE] [--stall PREFIX]
#
# Serves FOLDER/clip.webm on 127.0.0.1 (clip_server.py beside this file says how the options
# change its answers) and waits until it listens. Sets clips_pid (for stop_at_exit) and clips,
# the server's address ("http://127.0.0.1:PORT"); the paths asked go to FOLDER/clips.requests.
#
#     start_live_stand_in SOURCE_DIR FOLDER
#
# Starts the live service's stand-in (live_stand_in.py beside this file, with the recorded
# answers of SOURCE_DIR/apps/lume/tests/data/live, its log FOLDER/live-service.log) and points
# the program at it (ORVO_LUME_LIVE_ORIGIN). Sets service_pid. LIVE_STAND_IN_STALL and
# LIVE_STAND_IN_FAIL, when set, say what it stalls and fails.
service_stand_ins_dir=$(dirname "${BASH_SOURCE[0]}")
source "$service_stand_ins_dir/stand_in_ytdlp.sh"

use_private_folders() {
  mkdir -p "$1/data" "$1/state" "$1/home"
  export XDG_DATA_HOME=$1/data XDG_STATE_HOME=$1/state HOME=$1/home
}

make_clip() {
  gst-launch-1.0 -q -e videotestsrc num-buffers=600 pattern=smpte \
    ! video/x-raw,width=320,height=240,framerate=30/1 ! vp8enc deadline=1 ! webmmux \
    ! filesink location="$1" >"$1.log" 2>&1 || fail "gst-launch-1.0 could not make the clip"
}

start_clip_server() {
  local folder=$1
  shift
  rm -f "$folder/clips.port"
  python3 "$service_stand_ins_dir/clip_server.py" "$folder" "$@" >"$folder/clips.log" 2>&1 &
  clips_pid=$!
  wait_until 30 test -s "$folder/clips.port" || fail "the clip server did not start"
  clips="http://127.0.0.1:$(cat "$folder/clips.port")"
}

start_live_stand_in() {
  local source_dir=$1 folder=$2
  rm -f "$folder/service"
  python3 "$service_stand_ins_dir/live_stand_in.py" "$source_dir/apps/lume/tests/data/live" \
    "$folder/service" >"$folder/live-service.log" 2>&1 &
  service_pid=$!
  wait_until 30 test -s "$folder/service" || fail "the live service stand-in did not start"
  export ORVO_LUME_LIVE_ORIGIN
  ORVO_LUME_LIVE_ORIGIN=$(cat "$folder/service")
}
