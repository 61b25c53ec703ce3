#!/usr/bin/env bash
# A stream plays where no GSettings schema is installed (XDG_DATA_DIRS names an empty folder),
# in a GNOME session, a KDE session and one that names no desktop: build/lume on a private Xvfb
# display, live, with a stand-in yt-dlp whose stream is a clip on 127.0.0.1. In each, the first
# card of Home opens, its picture shows and the program is still running; then it ends normally.
#
#     no_schema_window_test.sh LUME SOURCE_DIR OUTDIR
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../../scripts/lib/window_test.sh"
source "$here/../window/service_stand_ins.sh"
keep_off_the_network

lume=$1 source_dir=$2 out=$3
rm -rf "$out"
mkdir -p "$out/no-schemas"

app_pid=
service_pid=
clips_pid=
xvfb_pid=
stop_at_exit app_pid service_pid clips_pid xvfb_pid
fail_logs=("$out/*.log")

skip_without_tools Xvfb xdotool python3 xwd convert gst-launch-1.0
start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"

make_clip "$out/clip.webm"
start_clip_server "$out"
write_stand_in_ytdlp "$out/bin" "$source_dir"
stand_in_stream "$out/bin" any "$clips/clip.webm"
start_live_stand_in "$source_dir" "$out"
export PATH=$out/bin:$PATH
# No schema anywhere GSettings looks, and no resolver chosen by the user.
export XDG_DATA_DIRS=$out/no-schemas
unset GSETTINGS_SCHEMA_DIR GIO_USE_PROXY_RESOLVER XDG_SESSION_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID

player=(100 80 900 520)
brightness() { region_brightness "${player[@]}"; }
# shellcheck disable=SC2317 # called through wait_until
bright_or_gone() {
  local level
  program_running || return 0
  level=$(brightness)
  [ "${level:-0}" -ge 30 ]
}

for desktop in GNOME KDE unset; do
  if [ "$desktop" = unset ]; then
    unset XDG_CURRENT_DESKTOP
  else
    export XDG_CURRENT_DESKTOP=$desktop
  fi
  use_private_folders "$out/$desktop"
  start_window "$out/lume-$desktop.log" "$lume"
  wait_until 30 card_drawn 240 200 || fail "$desktop: Home shows no card of the feed"
  home_title=$(title)
  click 240 200
  wait_title_change "$home_title"
  wait_log "stream loaded into player" 30
  wait_until 30 bright_or_gone && program_running \
    || fail "$desktop: the video's picture is not shown ($(program_running && echo "brightness $(brightness)" || echo "the program ended"))"
  shot "playing-$desktop"
  sleep 1 # the stream keeps playing: the program is still there a moment later
  program_running || fail "$desktop: the program ended while the stream played"
  terminate 10
  [ "$exit_status" -eq 0 ] || fail "$desktop: lume exited with status $exit_status"
  echo "$desktop: the stream played"
done
echo "no-schema window test passed"
