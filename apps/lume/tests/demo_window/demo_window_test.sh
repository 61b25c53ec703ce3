#!/usr/bin/env bash
# Every launch form that builds a demonstration state leaves the user's folders as they were.
# Each form opens on a private Xvfb display with HOME, XDG_DATA_HOME, XDG_STATE_HOME and
# XDG_CONFIG_HOME in a fresh folder holding one file of the user's own. The test closes a
# palette, goes Home, opens the first card (which records a watched video), likes the video
# and adds it to the queue, waits past the time a change takes to reach the disk, ends the
# program with SIGTERM (which writes whatever is pending) and compares the folders with what
# they held before. For the first form it also checks that the clicks did what they should:
# the card opened its video and the like and queue buttons changed.
#
#     demo_window_test.sh LUME OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
keep_off_the_network

lume=$1
out=$2
rm -rf "$out"
mkdir -p "$out"

xvfb_pid=
app_pid=
stop_at_exit app_pid xvfb_pid
fail_logs=("$out/*.log")
fail_log_lines=20

require_tools Xvfb xdotool xwd convert

start_private_xvfb 1280x900 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"
# Opening a video asks for its details: a yt-dlp that fails at once, and every HTTP request
# (the community services) sent to a closed port on loopback, so nothing leaves the machine.
mkdir -p "$out/bin"
printf '#!/bin/sh\nexit 1\n' >"$out/bin/yt-dlp"
chmod +x "$out/bin/yt-dlp"
export PATH=$out/bin:$PATH
export ORVO_LUME_LIVE_ORIGIN=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 HTTPS_PROXY=http://127.0.0.1:9 ALL_PROXY=http://127.0.0.1:9 no_proxy= NO_PROXY=
# Caches (fonts, the media framework's plugin registry) are allowed to change; they live apart.
export XDG_CACHE_HOME=$out/cache

window=
# Every file and folder under the user's folders with its content and mode.
listing() {
  (cd "$1" && find . -printf '%y %m %p\n' | sort && find . -type f -exec md5sum {} + | sort)
}

# The first card of the home grid and, on its watch page, the like and queue buttons, in a
# 1280 x 800 window at the display's top-left.
card_x=240
card_y=200
home_x=43
home_y=170
like_x=490
like_y=720
queue_x=704
queue_y=720

forms=("--route home" "--route watch:vid_render_loop" "--route history" "--narrow"
  "--palette" "--play-demo" "--empty" "--loading" "--device-sync")
checked_clicks=false
for index in "${!forms[@]}"; do
  form=${forms[$index]}
  user=$out/user-$index
  export HOME=$user/home XDG_DATA_HOME=$user/data XDG_STATE_HOME=$user/state XDG_CONFIG_HOME=$user/config
  mkdir -p "$HOME" "$XDG_DATA_HOME/orvo/lume" "$XDG_STATE_HOME" "$XDG_CONFIG_HOME"
  echo "the user's own" >"$XDG_DATA_HOME/orvo/lume/notes.txt"
  before=$(listing "$user")

  # shellcheck disable=SC2086 # the form is split into its arguments on purpose
  start_window "$out/form-$index.log" "$lume" $form
  # Clicks land where the first frame laid things out (a sanitizer build takes its time).
  wait_first_frame "$out/form-$index.log"

  xdotool key --window "$window" Escape
  click "$home_x" "$home_y"
  # shellcheck disable=SC2317 # called through wait_until
  home_shown() { [ "$(title)" = "Lume — Home" ]; }
  wait_until 10 home_shown
  click "$card_x" "$card_y"
  # The first form's clicks are checked below: give them time to take effect. The other forms
  # need not open a video (an empty library has no card).
  limit=1
  $checked_clicks || limit=20
  # shellcheck disable=SC2317 # called through wait_until
  video_opened() { opened=$(title) && case "$opened" in "Lume — Home" | "") false ;; esac; }
  wait_until "$limit" video_opened && settled_digest 380 690 420 60 >/dev/null
  like_before=$(region_digest $((like_x - 40)) $((like_y - 18)) 80 36)
  click "$like_x" "$like_y"
  queue_before=$(region_digest $((queue_x - 60)) $((queue_y - 18)) 120 36)
  click "$queue_x" "$queue_y"
  # A change shows within a few frames; a slow build gets longer.
  # shellcheck disable=SC2317 # called through wait_until
  queue_changed() { [ "$(region_digest $((queue_x - 60)) $((queue_y - 18)) 120 36)" != "$queue_before" ]; }
  wait_until "$limit" queue_changed
  if ! $checked_clicks; then
    # The clicks must have done what they would do in the live application.
    case "$opened" in
      "Lume — Home" | "") fail "lume $form: the card did not open a video (title '$opened')" ;;
    esac
    [ "$(region_digest $((like_x - 40)) $((like_y - 18)) 80 36)" != "$like_before" ] || fail "lume $form: the like button did not change"
    # The queue button shows its change without any further input.
    [ "$(region_digest $((queue_x - 60)) $((queue_y - 18)) 120 36)" != "$queue_before" ] || fail "lume $form: the queue button did not change"
    checked_clicks=true
  fi
  # The program's end writes whatever its writers still hold, so once it has ended every
  # change it made is on the disk.
  terminate 5
  [ "$exit_status" -eq 0 ] || fail "lume $form exited with status $exit_status"

  after=$(listing "$user")
  if [ "$before" != "$after" ]; then
    diff <(echo "$before") <(echo "$after") >&2
    fail "lume $form changed the user's folders"
  fi
  echo "lume $form: the user's folders are unchanged (opened '$opened')"
done
echo "demo window test passed"
