#!/usr/bin/env bash
# Ends the live program while work is in flight, in a real window under Xvfb: the stand-in
# service on loopback stalls the client-version lookup (its transfer stays open), and a
# stand-in yt-dlp hangs in the stream's run. SIGTERM, and closing the window, each end the
# program within 2 s with status 0 and leave no child process behind; the program runs as
# many threads with yt-dlp as without it. Prints the figures it measures ("figure: ...").
#
#     exit_window_test.sh LUME SOURCE_DIR OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
keep_off_the_network

lume=$1
source_dir=$2
out=$3
rm -rf "$out"
mkdir -p "$out"

xvfb_pid=
app_pid=
service_pid=
stop_at_exit app_pid service_pid xvfb_pid
at_exit() {
  [ -f "$out/bin/pids" ] && kill $(cat "$out/bin/pids") 2>/dev/null
}
fail_logs=("$out/*.log")

require_tools Xvfb xdotool python3

start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
# No session bus: device sync stays unavailable rather than reaching a keyring.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"
export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state HOME=$out/home
mkdir -p "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$HOME" "$out/bin" "$out/no-yt-dlp"

# The stand-in yt-dlp answers from the recorded JSON of the backend tests; "sleep" in the
# behaviour file makes a stream's run hang (its pid goes to the pids file).
cat >"$out/bin/yt-dlp" <<EOF
#!/bin/sh
PATH=/usr/bin:/bin
fixtures='$source_dir/apps/lume/tests/data/ytdlp'
here='$out/bin'
echo "\$*" >>"\$here/calls.log"
case " \$* " in *" -f "*) stream_run=yes ;; *) stream_run=no ;; esac
if [ "\$stream_run" = yes ] && [ "\$(cat "\$here/behaviour" 2>/dev/null)" = sleep ]; then
  echo \$\$ >>"\$here/pids"
  exec sleep 60
fi
for last; do :; done
case "\$*" in
  *--version*) echo 2024.12.23 ;;
  *--print*-f*) cat "\$fixtures/source.txt" ;;
  *--print*) cat "\$fixtures/video.txt" ;;
  *) case "\$last" in
       ytsearch*) cat "\$fixtures/search.json" ;;
       */feed/trending) cat "\$fixtures/trending.json" ;;
       *) cat "\$fixtures/channel.json" ;;
     esac ;;
esac
EOF
chmod +x "$out/bin/yt-dlp"

export LIVE_STAND_IN_STALL=$out/stall
: >"$LIVE_STAND_IN_STALL"
python3 "$source_dir/apps/lume/tests/window/live_stand_in.py" "$source_dir/apps/lume/tests/data/live" \
  "$out/service" >"$out/live-service.log" 2>&1 &
service_pid=$!
wait_until 30 test -s "$out/service" || fail "the live service stand-in did not start"
export ORVO_LUME_LIVE_ORIGIN=$(cat "$out/service")
# No stream proxy off this machine: the stand-in answers for one, and stalls like the service.
export ORVO_LUME_INVIDIOUS=$ORVO_LUME_LIVE_ORIGIN

window=
# Starts lume with PATH=$1 (a folder with or without yt-dlp); its output goes to $out/$2.log.
start() {
  start_window "$out/$2.log" env PATH="$1" "$lume"
  wait_title "^Lume — Home$"
}
# The number of threads lume runs once it has not changed for three seconds (a worker that
# starts late, under load, is counted), and their names.
# The picture painters are left out: they start one by one as pictures wait to be painted
# (up to three), so their number follows how many thumbnails arrived at once, not the backend.
settled_threads() {
  local count=0 previous=-1 same=0 i
  for ((i = 0; i < 300 && same < 30; i++)); do
    count=$(cat /proc/"$app_pid"/task/*/comm 2>/dev/null | grep -vc '^orvo-picture$')
    if [ "$count" = "$previous" ]; then same=$((same + 1)); else same=0; fi
    previous=$count
    sleep 0.1
  done
  echo "$count"
}
thread_names() {
  cat /proc/"$app_pid"/task/*/comm 2>/dev/null | sed 's/[0-9]*$//' | sort | uniq -c | awk '{printf "%s×%s ", $2, $1}'
}
# The processes whose parent is lume.
children() { ps -o pid= --ppid "$app_pid" 2>/dev/null | tr -d ' '; }
# Ends lume with $1 ("TERM" or "close") and sets took to the milliseconds until it was gone;
# fails past 2 s, on a status other than 0, or an abort on the way out. Under the sanitizer the
# leak check at exit and the slower code get 6 s; the bound of 2 s holds for the real program.
took=
limit_ms=2000
[ -n "${ASAN_OPTIONS:-}" ] && limit_ms=6000
end_app() {
  local how=$1 started ended status i
  if [ "$how" = TERM ]; then
    started=$(date +%s%N)
    kill -TERM "$app_pid"
  else
    started=$(python3 "$(dirname "${BASH_SOURCE[0]}")/close_window.py" "$window") \
      || fail "could not ask the window to close"
  fi
  # Looked at often, and for longer than the bound, so that a loaded machine's slow sleeps
  # do not end the wait early.
  for ((i = 0; i < 1000; i++)); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.005
  done
  ended=$(date +%s%N)
  kill -0 "$app_pid" 2>/dev/null && fail "lume did not end after $how"
  wait "$app_pid"
  status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "lume exited with status $status after $how"
  grep -qi "terminate called\|Aborted\|Segmentation" "$out"/*.log && fail "lume did not end cleanly"
  took=$(((ended - started) / 1000000))
  [ "$took" -lt "$limit_ms" ] || fail "lume took $took ms to end after $how"
}
# The stand-in yt-dlp runs that still hang.
hung_runs() {
  local pid left=
  for pid in $(cat "$out/bin/pids" 2>/dev/null); do
    kill -0 "$pid" 2>/dev/null && left="$left $pid"
  done
  echo "$left"
}
no_hung_runs() { [ -z "$(hung_runs)" ]; }

# 1. Threads on Home, with yt-dlp and without it.
start "$out/bin" with-yt-dlp
wait_line "$out/bin/calls.log" "feed/trending" || fail "lume did not ask yt-dlp for the trending feed"
with_yt_dlp=$(settled_threads)
echo "figure: threads on Home with yt-dlp, painters aside: $with_yt_dlp ($(thread_names))"
end_app TERM

start "$out/no-yt-dlp" without-yt-dlp
wait_line "$out/service.requests" "^browse$" || fail "lume did not ask the live service for Home"
without_yt_dlp=$(settled_threads)
echo "figure: threads on Home without yt-dlp, painters aside: $without_yt_dlp ($(thread_names))"
end_app TERM
[ "$with_yt_dlp" = "$without_yt_dlp" ] \
  || fail "lume runs $with_yt_dlp threads with yt-dlp and $without_yt_dlp without it"

# 2. Work in flight when the program is told to end: the stand-in yt-dlp hangs in the
# stream's run, which opening a video starts first, and the version lookup stalls.
in_flight() {
  : >"$out/service.requests"
  rm -f "$out/bin/behaviour" "$out/bin/pids"
  echo "/sw.js" >"$LIVE_STAND_IN_STALL"
  start "$out/bin" "$1"
  wait_line "$out/bin/calls.log" "feed/trending" || fail "lume did not ask yt-dlp for the trending feed"
  # The first card of the home grid opens its watch page.
  wait_until 30 card_drawn 240 200 || fail "no card on Home"
  echo sleep >"$out/bin/behaviour"
  click 240 200
  wait_title "^Lume — The loudest sound ever recorded$"
  wait_line "$out/bin/pids" "[0-9]" 30 || fail "the stand-in yt-dlp was not started for the stream"
  wait_line "$out/service.requests" "^GET .*/sw.js" || fail "lume did not ask for the client version"
  echo "figure: threads on the watch page with work in flight, painters aside: $(settled_threads) ($(thread_names))"
  [ -n "$(children)" ] || fail "the hanging yt-dlp run is not lume's child"
}

in_flight term
end_app TERM
echo "figure: exit after SIGTERM with work in flight: $took ms"
wait_until 5 no_hung_runs
[ -z "$(hung_runs)" ] || fail "yt-dlp runs outlived lume:$(hung_runs)"

in_flight close
end_app close
echo "figure: exit after closing the window with work in flight: $took ms"
wait_until 5 no_hung_runs
[ -z "$(hung_runs)" ] || fail "yt-dlp runs outlived lume:$(hung_runs)"
echo "exit window test passed"
