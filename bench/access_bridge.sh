#!/usr/bin/env bash
# What the accessibility bridge costs while no screen reader listens. Run by hand (never by
# ctest), best on a Release build:
#
#     bench/access_bridge.sh [BUILD_DIR]
#
# On a private Xvfb display and a private session bus with the desktop's accessibility bus
# (at-spi-bus-launcher), nothing reading it:
# 1. bench_access_bridge: the median and 90th-percentile frame of scrolling Home, with the
#    bridge started (bridge:1) and without it (bridge:0).
# 2. The idle window: the program's voluntary context switches (all threads) and CPU time over
#    10 s with nothing happening, with the bridge and with NO_AT_BRIDGE=1.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$here/scripts/lib/window_test.sh"
keep_off_the_network

build=${1:-$here/build}
lume=$build/lume
bench=$build/bin/bench_access_bridge
[ -x "$lume" ] && [ -x "$bench" ] || { echo "build lume and bench_access_bridge in $build first" >&2; exit 1; }

if [ "${2:-}" != --inside ]; then
  require_tools Xvfb xdotool dbus-run-session gdbus
  [ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi-bus-launcher is not installed (at-spi2-core)"
  work=$(mktemp -d)
  xvfb_pid=
  stop_at_exit xvfb_pid
  at_exit() { rm -rf "$work"; }
  start_private_xvfb 1280x900 "$work/xvfb.log" || exit 1
  export ACCESS_BENCH_WORK=$work
  run_on_private_session_bus "$work" "$0" "$build" --inside
  exit $?
fi

work=$ACCESS_BENCH_WORK
app_pid=
accessibility_bus_pid=
stop_at_exit app_pid accessibility_bus_pid
start_accessibility_bus "$work/launcher.log"

echo "== frames of scrolling Home"
"$bench" --benchmark_counters_tabular=true

# Voluntary context switches of every thread of the process, and its CPU ticks.
switches() {
  local total=0 n
  for n in $(grep -h voluntary_ctxt_switches /proc/"$1"/task/*/status 2>/dev/null | grep -v non | awk '{print $2}'); do
    total=$((total + n))
  done
  echo "$total"
}
ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }

idle() {
  local label=$1
  shift
  mkdir -p "$work/$label/data" "$work/$label/state"
  start_window "$work/$label.log" env XDG_DATA_HOME="$work/$label/data" XDG_STATE_HOME="$work/$label/state" \
    "$@" "$lume" --route home --window-size 1280x800
  wait_first_frame "$work/$label.log"
  sleep 3
  local s0 t0 s1 t1
  s0=$(switches "$app_pid") t0=$(ticks "$app_pid")
  sleep 10
  s1=$(switches "$app_pid") t1=$(ticks "$app_pid")
  echo "$label: $(((s1 - s0) / 10)) wake-ups/s, $((t1 - t0)) CPU ticks in 10 s;" \
    "bridge $(grep -q 'accessibility bridge started' "$work/$label.log" && echo started || echo off)"
  # The bridge's own threads: the watcher of GLib's context and GDBus's worker.
  local task name
  for task in /proc/"$app_pid"/task/*; do
    name=$(cat "$task/comm" 2>/dev/null)
    case $name in
    orvo-glib-watch | gdbus)
      echo "  thread $name: $(grep '^voluntary_ctxt_switches' "$task/status" | awk '{print $2}') wake-ups in all"
      ;;
    esac
  done
  terminate 10
}

echo "== the idle window"
idle with-bridge
idle without-bridge env NO_AT_BRIDGE=1
