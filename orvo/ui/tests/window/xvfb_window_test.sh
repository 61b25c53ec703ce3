#!/usr/bin/env bash
# Opens the probe window on a private Xvfb display, sends it clicks and keys with
# xdotool, checks that it saw them, that it wrote a screenshot, and that it stays under
# 2% of a CPU while idle. Everything it starts is stopped on every way out.
#
#     xvfb_window_test.sh PROBE OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"

probe=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
log=$out/events.log

xvfb_pid=
probe_pid=
# Stops the probe before its display, each within a few seconds.
stop_at_exit probe_pid xvfb_pid
fail_logs=("$log")
fail_log_lines=+1

# Waits up to $2 seconds (default 10) for a line matching the pattern in the event log.
wait_for() {
  local pattern=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    grep -q -- "$pattern" "$log" 2>/dev/null && return 0
    kill -0 "$probe_pid" 2>/dev/null || fail "the probe exited while waiting for '$pattern'"
    sleep 0.05
  done
  fail "no '$pattern' within ${limit}s"
}

require_tools Xvfb xdotool

start_private_xvfb 1024x768 "$out/xvfb.log" || fail "Xvfb did not start"

"$probe" "$out" --window-size 480x320 >"$out/probe.out" 2>&1 &
probe_pid=$!
wait_for "^ready"
wait_for "^layout"
read -r _ _ bx0 by0 bx1 by1 _ fx0 fy0 fx1 fy1 < <(grep "^layout" "$log")
# Pointer events reach a window only once it is mapped.
# Found by its process: its title is a UTF-8 property, which xdotool's name search cannot
# decode under the C locale.
window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$probe_pid" | head -n 1)
[ -n "$window" ] || fail "no visible window for the probe"
[ "$(xdotool getwindowname "$window")" = "orvo window probe" ] || fail "the window is named '$(xdotool getwindowname "$window")'"
sleep 0.3

center() { echo $(((${1%.*} + ${2%.*}) / 2)); }
# Click the button: press and release inside it.
xdotool mousemove --window "$window" "$(center "$bx0" "$bx1")" "$(center "$by0" "$by1")"
sleep 0.1
xdotool click 1
wait_for "^click Press me"

# Focus the field and type into it; the field publishes into its text cell.
xdotool mousemove --window "$window" "$(center "$fx0" "$fx1")" "$(center "$fy0" "$fy1")"
sleep 0.1
xdotool click 1
sleep 0.2
xdotool type --delay 30 "hello"
wait_for "^field hello$"
wait_for "^text o$"
xdotool key Return
wait_for "^key Enter$"
xdotool key BackSpace
wait_for "^field hell$"

# Ctrl+S is not the field's: it reaches the root, which writes its frame.
xdotool key ctrl+s
wait_for "^shot "
[ -s "$out/shot.png" ] || fail "no screenshot"
head -c 8 "$out/shot.png" | od -An -c | grep -q "P   N   G" || fail "shot.png is not a PNG"

# Idle: nothing animates, so the loop must sleep in the event wait. The probe's own CPU
# time does not grow with the machine's load; five seconds keep one clock tick (10 ms)
# at a fifth of the allowance.
sleep 0.5
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$probe_pid/stat"; }
start=$(cpu)
t0=$(date +%s.%N)
sleep 5
end=$(cpu)
t1=$(date +%s.%N)
percent=$(awk -v a="$start" -v b="$end" -v t="$ticks" -v s="$t0" -v e="$t1" 'BEGIN { printf "%.2f", (b - a) / t / (e - s) * 100 }')
echo "idle CPU: ${percent}%"
awk -v p="$percent" 'BEGIN { exit !(p < 2.0) }' || fail "idle CPU ${percent}% is not under 2%"

# SDL turns SIGTERM into a quit request: the loop ends and the program exits cleanly.
kill -TERM "$probe_pid"
for ((i = 0; i < 100; i++)); do
  kill -0 "$probe_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$probe_pid" 2>/dev/null && fail "the probe did not quit on SIGTERM"
wait "$probe_pid"
status=$?
probe_pid=
[ "$status" -eq 0 ] || fail "the probe exited with status $status: $(cat "$out/probe.out")"
grep -q "^closed" "$log" || fail "the probe did not report a clean close"
echo "window test passed; screenshot: $out/shot.png"
