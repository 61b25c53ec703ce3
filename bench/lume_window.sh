#!/usr/bin/env bash
# Start-up, memory and idle figures of the real program in a window under Xvfb. Run by
# hand (never by ctest), best on a Release build:
#
#     bench/lume_window.sh [BUILD_DIR] [RUNS]
#
# Cold start: the time from launching `lume --route home` (sample catalogue, 1280 x 800) to
# its log line "first frame drawn", which the platform writes once the first frame is on
# the window; the launch time is taken just before exec and the log line's own timestamp
# (milliseconds) ends the interval. RUNS runs (default 10), each a new process with empty
# data folders; min / median / max are printed.
#
# Memory: resident set (VmRSS) and its peak (VmHWM) after browsing the sample catalogue:
# a card opened, back, Trending, Subscriptions, History, Home, and scrolling.
#
# Idle CPU: the program's own CPU time (utime + stime) over 5 s with nothing changing, for
# the sample catalogue and for the live application once its fetch worker exists (a
# stand-in yt-dlp answers with recorded JSON).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/window_test.sh"
keep_off_the_network

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${2:-10}
lume=$build/lume
[ -x "$lume" ] || { echo "no program at $lume" >&2; exit 1; }
require_tools Xvfb xdotool python3

work=$(mktemp -d)
xvfb_pid=
app_pid=
stop_at_exit app_pid xvfb_pid
at_exit() { rm -rf "$work"; }

start_private_xvfb 1280x900 "$work/xvfb.log" || exit 1

fresh_env() {
  rm -rf "$work/env"
  mkdir -p "$work/env/data" "$work/env/state" "$work/env/home"
  export XDG_DATA_HOME=$work/env/data XDG_STATE_HOME=$work/env/state HOME=$work/env/home
}
wait_log() {
  local pattern=$1 log=$2 i
  for ((i = 0; i < 3000; i++)); do
    grep -q -- "$pattern" "$log" 2>/dev/null && return 0
    sleep 0.005
  done
  return 1
}
stop_app() {
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
idle_cpu() {
  local pid=$1 ticks start end t0 t1
  ticks=$(getconf CLK_TCK)
  start=$(cpu_ticks "$pid")
  t0=$(date +%s.%N)
  sleep 5
  end=$(cpu_ticks "$pid")
  t1=$(date +%s.%N)
  awk -v a="$start" -v b="$end" -v t="$ticks" -v s="$t0" -v e="$t1" 'BEGIN { printf "%.2f", (b - a) / t / (e - s) * 100 }'
}

echo "== cold start to first frame: lume --route home, $runs runs"
times=()
for ((run = 0; run < runs; run++)); do
  fresh_env
  log=$work/start.log
  launched=$(date +%s%N)
  "$lume" --route home >"$log" 2>&1 &
  app_pid=$!
  if ! wait_log "first frame drawn" "$log"; then
    echo "run $run: no first frame" >&2
    cat "$log" >&2
    exit 1
  fi
  stamp=$(grep -m1 "first frame drawn" "$log" | sed -E 's/^\[([0-9-]+ [0-9:.]+)\].*/\1/')
  drawn_ms=$(date -d "$stamp" +%s%3N)
  times+=($((drawn_ms - launched / 1000000)))
  stop_app
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "min %d ms, median %d ms, max %d ms\n", v[1], v[int((NR + 1) / 2)], v[NR] }'

echo "== resident memory browsing the sample catalogue"
fresh_env
"$lume" --route home >"$work/browse.log" 2>&1 &
app_pid=$!
wait_log "first frame drawn" "$work/browse.log" || exit 1
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" | head -n 1)
xdotool windowmove "$window" 0 0
sleep 0.5
step() { "$@"; sleep 0.4; }
step xdotool mousemove --window "$window" 240 200 click 1
step xdotool key Escape
for y in 120 170 220 270 120; do
  step xdotool mousemove --window "$window" 43 "$y" click 1
done
step xdotool mousemove --window "$window" 640 500
for ((i = 0; i < 10; i++)); do
  step xdotool click 5
done
sleep 1
grep -E "VmRSS|VmHWM" "/proc/$app_pid/status" | tr -s ' \t' ' '
echo "idle CPU (sample catalogue): $(idle_cpu "$app_pid")%"
stop_app

echo "== idle CPU with the fetch worker (live application, stand-in yt-dlp)"
fresh_env
mkdir -p "$work/bin"
{
  echo "#!/usr/bin/env python3"
  echo "FIXTURES = '$here/apps/lume/tests/data/ytdlp'"
  cat "$here/apps/lume/tests/data/ytdlp/stand_in.py"
} >"$work/bin/yt-dlp"
chmod +x "$work/bin/yt-dlp"
ORVO_LUME_LIVE_ORIGIN=http://127.0.0.1:9 PATH=$work/bin:$PATH "$lume" >"$work/live.log" 2>&1 &
app_pid=$!
wait_log "first frame drawn" "$work/live.log" || exit 1
for ((i = 0; i < 600; i++)); do
  grep -q "feed/trending" "$work/bin/calls.jsonl" 2>/dev/null && break
  sleep 0.05
done
sleep 3
echo "idle CPU (live, worker started): $(idle_cpu "$app_pid")%"
grep -E "VmRSS|VmHWM" "/proc/$app_pid/status" | tr -s ' \t' ' '
stop_app
