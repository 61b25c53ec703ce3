#!/usr/bin/env bash
# How soon an idle window shows what another window changed, in the real program under Xvfb.
# Run by hand (never by ctest):
#
#     bench/idle_window_pickup.sh [BUILD_DIR] [TRIALS]
#
# LUME=PROGRAM runs another build of the program (to compare with an earlier one); the
# sampling helper still comes from BUILD_DIR.
#
# Two live windows on one data folder (a stand-in yt-dlp, nothing off this machine) show the
# watch page of the same video. Window A is left alone: no pointer, key or focus reaches it.
# Each trial clicks the like button of window B (it toggles: unlike, like, ...) and times
# from just before the click to the first read in which A's row of buttons differs:
# `region_change` reads that rectangle of A's window every millisecond. The time includes
# starting xdotool for the click, B's frame, B's write (its coalescing delay), A noticing the
# file, A's frame and present. Between trials both windows sit idle for 2 s. Prints each
# trial and the minimum, median and maximum in milliseconds.
#
# Then how often the idle window A wakes up: the voluntary context switches of all its threads
# over 10 s with nothing happening, per second.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$here/scripts/lib/window_test.sh"
source "$here/apps/lume/tests/window/stand_in_ytdlp.sh"
keep_off_the_network

build=${1:-$here/build}
trials=${2:-20}
lume=${LUME:-$build/lume}
watcher=$build/bin/region_change
[ -x "$lume" ] || { echo "no program at $lume" >&2; exit 1; }
[ -x "$watcher" ] || { echo "no $watcher: build the target region_change" >&2; exit 1; }
require_tools Xvfb xdotool

out=$(mktemp -d)
xvfb_pid= a_pid= b_pid= app_pid= window=
stop_at_exit a_pid b_pid xvfb_pid
at_exit() { rm -rf "$out"; }
fail_logs=("$out/*.log")

start_private_xvfb 2600x900 "$out/xvfb.log" || exit 1
write_stand_in_ytdlp "$out/bin" "$here"
mkdir -p "$out/data" "$out/state" "$out/home"
export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state HOME=$out/home PATH=$out/bin:$PATH

# Places in a 1280 x 800 window (as lume.two_windows_one_folder finds them): the first card of
# Home, the watch page's like button and the row of buttons it stands in.
card_x=240 card_y=200 like_x=548 like_y=720
buttons=(380 690 420 60)

# open NAME X: a window at X on the display showing the watch page of Home's first card.
open() {
  start_window "$out/$1.log" "$lume"
  xdotool windowmove "$window" "$2" 0
  wait_first_frame "$out/$1.log"
  wait_until 30 card_drawn "$card_x" "$card_y" || fail "$1: no card on Home"
  click "$card_x" "$card_y"
  wait_title_change "Lume — Home"
  settled_digest "${buttons[@]}" >/dev/null
  printf -v "${1}_pid" %s "$app_pid"
  printf -v "${1}_window" %s "$window"
}
open a 0
open b 1300
xdotool mousemove --window "$b_window" "$like_x" "$like_y"

times=()
for ((trial = 1; trial <= trials; trial++)); do
  window=$a_window
  settled_digest "${buttons[@]}" >/dev/null
  sleep 2
  "$watcher" "$a_window" "${buttons[@]}" 20000 >"$out/watch" &
  watcher_pid=$!
  wait_until 10 grep -qx ready "$out/watch" || fail "region_change did not start"
  clicked=${EPOCHREALTIME/./}
  xdotool click 1
  wait "$watcher_pid" || fail "trial $trial: window A did not change within 20 s"
  shown=$(tail -n 1 "$out/watch")
  times+=($(((shown - clicked) / 1000)))
  echo "trial $trial: ${times[-1]} ms"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "idle window pick-up over $trials trials: min ${sorted[0]} ms, median ${sorted[$((trials / 2))]} ms," \
  "max ${sorted[-1]} ms"

# wake_ups PID: voluntary context switches of every thread of PID so far.
wake_ups() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { sum += $2 } END { print sum }'
}
sleep 3
before=$(wake_ups "$a_pid")
sleep 10
after=$(wake_ups "$a_pid")
echo "idle window A: $(((after - before) / 10)) wake-ups a second"
