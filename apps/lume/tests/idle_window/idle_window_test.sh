#!/usr/bin/env bash
# A window left alone sleeps. Every demonstration launch form (each shows a notice that stays)
# and the live application with a save that keeps failing (a notice pinned until a write works)
# open on a private Xvfb display; once the start is over, each is left alone for 10 s and must
# use under 5 % of a core in that time, counted by the kernel (/proc/PID/stat), not by wall
# time. A loop that wakes for a deadline already past would spin through all of it. A watch
# page whose stream does not come shows the turning ring at the same cost: it steps at its own
# pace and draws only its own square. Without a display at all the program ends at once with
# status 1 and says why.
#
#     idle_window_test.sh LUME SOURCE_DIR OUTDIR
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../../scripts/lib/window_test.sh"
keep_off_the_network
source "$here/../window/stand_in_ytdlp.sh"

lume=$1
source_dir=$2
out=$3
rm -rf "$out"
mkdir -p "$out"

xvfb_pid=
app_pid=
window=
stop_at_exit app_pid xvfb_pid
# The stand-in yt-dlp left hanging by the ring's case.
at_exit() { [ -f "$out/bin/pids" ] && kill $(cat "$out/bin/pids") 2>/dev/null; }
fail_logs=("$out/*.log")
fail_log_lines=20

require_tools Xvfb xdotool xwd convert

start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"
write_stand_in_ytdlp "$out/bin" "$source_dir"
export PATH=$out/bin:$PATH
export XDG_CACHE_HOME=$out/cache

# The idle spell, and the most of a core it may use.
idle_seconds=10
idle_limit_percent=5
ticks_per_second=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat" 2>/dev/null; }
# busy_percent SECONDS: the share of one core the program used over the next SECONDS.
busy_percent() {
  local start end t0 t1
  start=$(cpu_ticks)
  t0=${EPOCHREALTIME/./}
  sleep "$1"
  end=$(cpu_ticks)
  t1=${EPOCHREALTIME/./}
  [ -n "$start" ] && [ -n "$end" ] || return 1
  echo $(((end - start) * 100 * 1000000 / ticks_per_second / (t1 - t0)))
}
# The start's work (fonts, pictures painted aside, the first pages) ends within seconds; a
# sanitizer build takes longer. Waits until one second of it stays under the limit.
# shellcheck disable=SC2317 # called through wait_until
start_over() {
  local used
  used=$(busy_percent 1) || fail "the program ended while starting ($app_log)"
  [ "$used" -lt "$idle_limit_percent" ]
}
# expect_idle WHAT: after the start, the program left alone uses under the limit.
expect_idle() {
  local used
  wait_until 60 start_over || fail "$1: still busy a minute after its first frame"
  used=$(busy_percent "$idle_seconds") || fail "$1: the program ended while idle"
  echo "$1: ${used}% of a core over ${idle_seconds}s left alone"
  [ "$used" -lt "$idle_limit_percent" ] || fail "$1 used ${used}% of a core while left alone"
}
# use_home NAME: a fresh set of the user's folders.
use_home() {
  local user=$out/user-$1
  export HOME=$user/home XDG_DATA_HOME=$user/data XDG_STATE_HOME=$user/state XDG_CONFIG_HOME=$user/config
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CONFIG_HOME"
}

# Without a display the program says so and ends, rather than running with a window nobody sees.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$lume" --route home >"$out/no-display.log" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "without a display lume ended with status $status"
grep -q "no display" "$out/no-display.log" || fail "without a display lume did not say so: $(tail -n 3 "$out/no-display.log")"

forms=("--route home" "--route watch:vid_render_loop" "--route history" "--route settings"
  "--narrow" "--palette" "--empty" "--loading" "--device-sync")
for index in "${!forms[@]}"; do
  form=${forms[$index]}
  use_home "$index"
  # shellcheck disable=SC2086 # the form is split into its arguments on purpose
  start_window "$out/form-$index.log" "$lume" $form
  wait_first_frame "$out/form-$index.log"
  expect_idle "lume $form"
  terminate 5
done

# The live application whose data folder turns into a file once it runs: opening a video
# records a watch that cannot be written, and the notice saying so stays.
use_home live
start_window "$out/live.log" "$lume"
wait_first_frame "$out/live.log"
card_x=240 card_y=200
# shellcheck disable=SC2317 # called through wait_until
feed_drawn() { card_drawn "$card_x" "$card_y"; }
wait_until 30 feed_drawn || fail "Home shows no card"
mv "$XDG_DATA_HOME/orvo/lume" "$XDG_DATA_HOME/orvo/lume-away"
echo "not a folder" >"$XDG_DATA_HOME/orvo/lume"
click "$card_x" "$card_y"
wait_title_change "Lume — Home"
wait_log "could not persist owner-local Lume history" 30
expect_idle "lume with a failing save"
terminate 30

# A video whose stream does not come (yt-dlp hangs): the ring turns, drawing only itself at
# its own pace, and costs little more than sleeping.
use_home ring
start_window "$out/ring.log" "$lume"
wait_first_frame "$out/ring.log"
wait_until 30 feed_drawn || fail "Home shows no card"
echo sleep >"$out/bin/behaviour"
click "$card_x" "$card_y"
wait_title_change "Lume — Home"
# The ring's square changes from one look to the next: it turns.
ring=(643 273 80 80)
# shellcheck disable=SC2317 # called through wait_until
ring_moves() { [ "$(region_digest "${ring[@]}")" != "$(sleep 0.1 && region_digest "${ring[@]}")" ]; }
wait_until 10 ring_moves || fail "the waiting ring does not turn"
expect_idle "lume while the ring turns"
terminate 30
echo "idle window test passed"
