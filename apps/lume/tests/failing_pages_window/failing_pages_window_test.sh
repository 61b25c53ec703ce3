#!/usr/bin/env bash
# The main answer first, and a failure that ends the page, in the real window: build/lume on a
# private Xvfb display, live, with a stand-in yt-dlp that answers at once and a stand-in web
# service on 127.0.0.1 whose search stalls. A search shows yt-dlp's results within a few
# seconds, while the web search that would add creators and playlists is still out, and a new
# search does not wait for it. Once the web search answers, opening one of its playlists, which
# neither yt-dlp nor the web service can load (the service answers 500), shows why with "Try
# again". Screenshots of both go to OUTDIR (search.png, failed-playlist.png); the time the
# results took is printed.
#
#     failing_pages_window_test.sh LUME SOURCE_DIR OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"

lume=$1
source_dir=$2
out=$3
fail_logs=("$out/*.log")

if [ "${4:-}" != --inside ]; then
  rm -rf "$out"
  mkdir -p "$out"
  skip_without_tools Xvfb xdotool python3 xwd convert dbus-run-session gdbus
  xvfb_pid=
  stop_at_exit xvfb_pid
  start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
  # A private session bus for the desktop's search that starts no services (no keyring that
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

app_pid=
service_pid=
stop_at_exit app_pid service_pid

mkdir -p "$out/bin" "$out/data" "$out/state" "$out/home"
# yt-dlp answers the feed, searches and videos at once from the backend tests' fixtures, and
# finds no playlist.
cat >"$out/bin/yt-dlp" <<SH
#!/bin/sh
fixtures='$source_dir/apps/lume/tests/data/ytdlp'
echo "\$*" >>'$out/bin/calls.log'
for last; do :; done
case "\$*" in
  *--version*) echo 2024.12.23 ;;
  *--print*) cat "\$fixtures/video.txt" ;;
  *) case "\$last" in
       ytsearch*) cat "\$fixtures/search.json" ;;
       */feed/trending) cat "\$fixtures/trending.json" ;;
       *list=*) echo "ERROR: [youtube:tab] This playlist does not exist" >&2; exit 1 ;;
       *) cat "\$fixtures/channel.json" ;;
     esac ;;
esac
SH
chmod +x "$out/bin/yt-dlp"
echo search >"$out/stall"
echo "VLPLsynthBasics01 500" >"$out/fail"
export LIVE_STAND_IN_STALL=$out/stall LIVE_STAND_IN_FAIL=$out/fail
python3 "$source_dir/apps/lume/tests/window/live_stand_in.py" "$source_dir/apps/lume/tests/data/live" \
  "$out/service" >"$out/live-service.log" 2>&1 &
service_pid=$!
wait_until 30 test -s "$out/service" || fail "the live service stand-in did not start"
export ORVO_LUME_LIVE_ORIGIN=$(cat "$out/service")
keep_off_the_network
export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state HOME=$out/home PATH=$out/bin:$PATH

start_window "$out/lume.log" "$lume"
wait_first_frame "$out/lume.log"
# Waits up to $2 seconds for the pattern in the program's log.
wait_log() {
  local pattern=$1 limit=${2:-20}
  wait_line "$out/lume.log" "$pattern" "$limit" && return 0
  program_running || fail "lume exited while waiting for '$pattern'"
  fail "'$pattern' is not in the log after ${limit}s"
}
wait_until 30 card_drawn 240 200 || fail "Home shows no card of the feed"

# 1. yt-dlp's answer is shown at once; the stalled web search only adds to it later.
search() {
  click 400 32
  xdotool key --window "$window" ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key --window "$window" Return
}
asked=$(date +%s%N)
search "modular synth"
wait_log 'search "modular synth" answered with [1-9]' 15
took_ms=$((($(date +%s%N) - asked) / 1000000))
echo "figure: yt-dlp's search shown ${took_ms} ms after the ask, the web search stalled"
wait_title "Search" 10
wait_until 10 card_drawn 240 300 || fail "the search page shows no result card"
grep -q 'search "modular synth" enriched' "$out/lume.log" && fail "the stalled web search answered"
shot search

# 2. A new search does not wait for the old one's stalled web search; this time the web search
# answers, with a playlist that no source can load.
: >"$out/stall"
search "synth basics"
wait_log 'search "synth basics" answered with [1-9]' 15
wait_log 'search "synth basics" enriched' 20
call() {
  timeout 10 gdbus call --session --dest so.orvo.lume.SearchProvider --object-path /so/orvo/lume/SearchProvider \
    --method "org.gnome.Shell.SearchProvider2.$1" "$2" "$3" 0 2>>"$out/gdbus.log"
}
call ActivateResult "lume.playlist:PLsynthBasics01/open" "['synth']" >/dev/null \
  || fail "the desktop's search did not take the playlist's address"
wait_log "this playlist failed" 40
wait_title "Lume — " 10
sleep 0.5
shot failed-playlist
program_running || fail "lume ended after the playlist failed"
terminate 10
echo "failing pages passed"
