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
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../../scripts/lib/window_test.sh"
source "$here/../window/service_stand_ins.sh"
keep_off_the_network

lume=$1 source_dir=$2 out=$3
fail_logs=("$out/*.log")

if [ "${4:-}" != --inside ]; then
  rm -rf "$out"
  mkdir -p "$out"
  skip_without_tools Xvfb xdotool python3 xwd convert dbus-run-session gdbus
  xvfb_pid=
  stop_at_exit xvfb_pid
  start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
  # A private session bus for the desktop's search.
  run_on_private_session_bus "$out" "$0" "$lume" "$source_dir" "$out" --inside
  exit $?
fi

app_pid=
service_pid=
stop_at_exit app_pid service_pid

# yt-dlp answers the feed, searches and videos at once from the backend tests' fixtures, and
# finds no playlist.
write_stand_in_ytdlp "$out/bin" "$source_dir"
echo missing >"$out/bin/playlists"
echo search >"$out/stall"
echo "VLPLsynthBasics01 500" >"$out/fail"
export LIVE_STAND_IN_STALL=$out/stall LIVE_STAND_IN_FAIL=$out/fail
start_live_stand_in "$source_dir" "$out"
use_private_folders "$out"
export PATH=$out/bin:$PATH

start_window "$out/lume.log" "$lume"
wait_first_frame "$out/lume.log"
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
