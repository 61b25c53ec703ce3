#!/usr/bin/env bash
# Two windows on one data folder: two live `lume` processes side by side on a private Xvfb
# display, with one keyring (scripts/with-keyring), a stand-in yt-dlp and the fake Grayjay device
# (tests/data/sync/grayjay_peer.py) on 127.0.0.1. In turns they like and queue videos, one shows
# the other's like while it sits idle, one pairs the device and the other approves it, and each
# presses "Sync now". Nothing one did is undone by
# the other: the library document, the device list and a restarted window hold everything from
# both. Screenshots of every step are kept in OUTDIR.
#
#     two_windows_test.sh LUME SOURCE_DIR BIN_DIR OUTDIR
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../../scripts/lib/window_test.sh"
keep_off_the_network
source "$here/../window/stand_in_ytdlp.sh"
source "$here/../window/fake_device.sh"

fail_logs=("$4/*.log")
fail_log_lines=30

if [ "${1:-}" != --inside ]; then
  lume=$1 source_dir=$2 bin_dir=$3 out=$4
  rm -rf "$out"
  mkdir -p "$out"
  /usr/bin/python3 -c 'import dissononce' 2>/dev/null || missing_tools+=(python3-dissononce)
  skip_without_tools Xvfb xdotool xwd convert /usr/bin/python3 dbus-run-session gnome-keyring-daemon

  xvfb_pid=
  device_pid=
  stop_at_exit device_pid xvfb_pid
  start_private_xvfb 2600x900 "$out/xvfb.log" || fail "no X display"

  start_fake_device "$source_dir" "$out" two-windows-code
  export E2E_DISPLAY="$DISPLAY" E2E_INVITE="$device_invite"
  "$source_dir/scripts/with-keyring" "$0" --inside "$lume" "$source_dir" "$bin_dir" "$out"
  exit $?
fi

# Inside the private D-Bus session with an unlocked keyring and throw-away HOME and XDG folders.
shift
lume=$1 source_dir=$2 bin_dir=$3 out=$4
export DISPLAY=$E2E_DISPLAY
[ "${LUME_TEST_KEYRING:-}" = 1 ] || fail "no keyring answers inside with-keyring"
write_stand_in_ytdlp "$out/bin" "$source_dir"
export PATH="$out/bin:$PATH"
# Nothing leaves the machine: the live service's address refuses at once.
export ORVO_LUME_LIVE_ORIGIN=http://127.0.0.1:9

a_pid= b_pid= a_window= b_window= app_pid= window=
stop_at_exit a_pid b_pid

# Places in a 1280 x 800 window, found from screenshots: the first two cards of Home, the
# watch page's like and queue buttons, the rail's Home, Queue and Settings, and the device-sync
# section at the end of Settings.
card1_x=240 card1_y=200 card2_x=560 card2_y=200
like_x=527 like_y=720 queue_x=704 queue_y=720 shown_like_x=548
home_x=43 home_y=170 queue_nav_x=43 queue_nav_y=357 settings_x=42 settings_y=760
field_x=630 field_y=657 pair_x=1031 pair_y=657
approve_x=1027 approve_y=657 sync_x=1035 sync_y=660
# The device-sync section of Settings scrolled to its end, and the row of the watch page's
# buttons.
section=(130 400 1000 400)
buttons=(380 690 420 60)

# on NAME: the functions of window_test.sh act on window NAME ("a" or "b").
on() {
  local pid_var=${1}_pid window_var=${1}_window
  app_pid=${!pid_var}
  window=${!window_var}
}
# start NAME X: a window whose pid and id go to NAME_pid and NAME_window, at X on the display.
start() {
  start_window "$out/$1.log" "$lume"
  xdotool windowmove "$window" "$2" 0
  printf -v "${1}_pid" %s "$app_pid"
  printf -v "${1}_window" %s "$window"
  wait_first_frame "$out/$1.log"
}
# quit NAME: SIGTERM; the program ends within 10 s with status 0.
quit() {
  on "$1"
  terminate 10
  printf -v "${1}_pid" %s ""
  [ "$exit_status" -eq 0 ] || fail "$1 exited with status $exit_status"
}
scroll_to_end() {
  xdotool mousemove --window "$window" 680 450 click --repeat 40 --delay 5 5
}
# The device-sync section once scrolled to its end and drawn.
section_digest() {
  scroll_to_end
  settled_digest "${section[@]}"
}
# wait_section_change DIGEST: up to 30 s for the section at the end of Settings to show
# something else than DIGEST (what the other window wrote reached this one); prints the new
# digest.
wait_section_change() {
  local seen attempt
  for ((attempt = 0; attempt < 30; attempt++)); do
    seen=$(section_digest)
    [ "$seen" != "$1" ] && echo "$seen" && return 0
    sleep 1
  done
  return 1
}
# open_card CARD_X CARD_Y: opens the card from Home once the feed has drawn it.
open_card() {
  click "$home_x" "$home_y"
  wait_title "^Lume — Home$"
  wait_until 30 card_drawn "$1" "$2" || fail "no card at $1,$2 on Home"
  click "$1" "$2"
  wait_title_change "Lume — Home"
  settled_digest "${buttons[@]}" >/dev/null
}
# like_and_queue NAME CARD_X CARD_Y COUNT: opens the card from Home in window NAME, likes and
# queues its video; the library document then holds COUNT likes and COUNT queued videos.
like_and_queue() {
  on "$1"
  open_card "$2" "$3"
  click "$like_x" "$like_y"
  library_holds likes "$4" || fail "$1: the like did not reach the library document: $(cat "$out/likes.txt")"
  click "$queue_x" "$queue_y"
  library_holds queue "$4" || fail "$1: the queued video did not reach the library document: $(cat "$out/queue.txt")"
}
# more_connections COUNT: the device has seen more than COUNT connections end.
more_connections() { [ "$(connections | wc -l)" -gt "$1" ]; }
document="$XDG_DATA_HOME/orvo/lume/library.automerge"
peers="$XDG_STATE_HOME/orvo-lume/grayjay-peers.json"
# library_holds KEY COUNT: the library document's map KEY ("likes", "queue") holds at least
# COUNT entries set to true; waits up to 20 s for the writers.
library_holds() {
  # shellcheck disable=SC2317 # called through wait_until
  holds() {
    "$bin_dir/automerge-dump" "$document" 2>/dev/null | /usr/bin/python3 -c "
import json, sys
lume = json.load(sys.stdin)['root']['lume']
found = set()
for candidate in lume:
    for key, values in candidate['map'].get('$1', [{'map': {}}])[0]['map'].items():
        if True in values:
            found.add(key)
print(' '.join(sorted(found)))
sys.exit(0 if len(found) >= $2 else 1)" >"$out/$1.txt" 2>/dev/null
  }
  wait_until 20 holds "$@"
}
# peer_state: "pending", "approved" or "revoked" for the one device in the device list.
peer_state() {
  /usr/bin/python3 -c "
import json, sys
peers = json.load(open(sys.argv[1]))['peers']
p = peers[0] if len(peers) == 1 else None
print('none' if p is None else 'revoked' if p['revoked_at'] is not None else 'pending' if p['pending_approval'] else 'approved')" "$peers" 2>/dev/null
}
wait_peer_state() {
  # shellcheck disable=SC2317 # called through wait_until
  peer_state_is() { [ "$(peer_state)" = "$1" ]; }
  wait_until 20 peer_state_is "$1" || fail "the device list holds '$(peer_state)', not '$1'"
}
# When a window last wrote the device list: each sync pass ends by saving it.
peers_written() { stat -c %.9Y "$peers" 2>/dev/null; }
# sync_in NAME: "Sync now" in window NAME reaches the device, and the pass ends by saving the
# device list.
sync_in() {
  local count written
  on "$1"
  count=$(connections | wc -l)
  written=$(peers_written)
  click "$sync_x" "$sync_y"
  wait_until 30 more_connections "$count" || fail "window $1 did not sync with the device"
  # shellcheck disable=SC2317 # called through wait_until
  peers_saved_since() { [ "$(peers_written)" != "$written" ]; }
  wait_until 20 peers_saved_since || fail "window $1 did not save the device list after its sync"
}

# 1. Two windows on one folder; each likes and queues a video in turn.
start a 0
start b 1300
shot start
like_and_queue a "$card1_x" "$card1_y" 1
first=$(title)
shot a-liked
like_and_queue b "$card2_x" "$card2_y" 2
second=$(title)
shot b-liked
[ "$first" != "$second" ] || fail "both windows opened '$first'"
# Each window shows the other's queue: the Queue page of both.
for name in a b; do
  on "$name"
  click "$queue_nav_x" "$queue_nav_y"
  wait_title "^Lume — Shared watch queue$"
done
settled_digest 200 100 1000 600 >/dev/null
shot queues

# 2. An idle window shows the other's like within a second: A shows the watch page of the video it
# liked and is left alone (no input reaches it: the pointer and the focus stay in B), B unlikes
# and likes it again, and each time A's like button changes unasked, woken by its library's
# writer when that brings the news from the file. The times are kept in OUTDIR/idle-window.txt.
on a
open_card "$card1_x" "$card1_y"
watched=$(title)
on b
open_card "$card1_x" "$card1_y"
[ "$(title)" = "$watched" ] || fail "window B opened '$(title)', not '$watched'"
# Where the like button stands once the watch page has settled (found from a screenshot).
xdotool mousemove --window "$window" "$shown_like_x" "$like_y"
# idle_like_ms: B's like button is clicked; prints the milliseconds until A's buttons change.
idle_like_ms() {
  local before before_b clicked shown
  on b
  before_b=$(settled_digest "${buttons[@]}")
  on a
  before=$(settled_digest "${buttons[@]}")
  # A's loop goes to sleep: nothing is asked of it from here on.
  sleep 2
  on b
  clicked=${EPOCHREALTIME/./}
  xdotool click 1
  on a
  # shellcheck disable=SC2317 # called through wait_until
  buttons_changed() { [ "$(region_digest "${buttons[@]}")" != "$1" ]; }
  if ! wait_until 20 buttons_changed "$before"; then
    shot idle-window-unchanged
    on b
    wait_until 5 buttons_changed "$before_b" || echo "B's own like button did not change either" >&2
    return 1
  fi
  shown=${EPOCHREALTIME/./}
  echo $(((shown - clicked) / 1000))
}
# Woken by its writer, which the watch on the folder tells at once, the window shows the news
# within a second (about 0.2 s: bench/idle_window_pickup.sh); the bound leaves room for a loaded
# machine and for sampling the window by screenshots.
limit_ms=2000
[ -n "${ASAN_OPTIONS:-}" ] && limit_ms=$((limit_ms * 4))
for change in unlike like; do
  shown_ms=$(idle_like_ms) || fail "window A never showed B's $change"
  echo "$change in B shown by idle A after $shown_ms ms" | tee -a "$out/idle-window.txt"
  [ "$shown_ms" -le "$limit_ms" ] || fail "window A took $shown_ms ms to show B's $change"
done
on a
settled_digest "${buttons[@]}" >/dev/null
shot idle-window-shows-like
library_holds likes 2 || fail "the like liked again in B is not in the library document: $(cat "$out/likes.txt")"

# 3. Window A pairs the device; window B shows it and approves it, and A shows it approved.
on b
click "$settings_x" "$settings_y"
wait_title "^Lume — Settings$"
b_section=$(section_digest)
on a
click "$settings_x" "$settings_y"
wait_title "^Lume — Settings$"
a_section=$(section_digest)
click "$field_x" "$field_y"
xdotool type --delay 2 "$E2E_INVITE"
click "$pair_x" "$pair_y"
wait_device 'c["pairing_code"] == "two-windows-code"' 40 || fail "the device saw no pairing"
wait_peer_state pending
a_section=$(wait_section_change "$a_section") || fail "window A does not show the device it paired"
on b
wait_section_change "$b_section" >/dev/null || fail "window B does not show the device paired in A"
shot paired-in-a
click "$approve_x" "$approve_y"
wait_peer_state approved
on a
wait_section_change "$a_section" >/dev/null || fail "window A does not show the device approved in B"
on b
section_digest >/dev/null
shot approved-in-b

# 4. "Sync now" in each window: both reach the device, and neither erases it from the list.
sync_in a
sync_in b
[ "$(peer_state)" = approved ] || fail "a sync erased the device: the list holds '$(peer_state)'"
shot synced
quit a
quit b

# 5. A restart holds everything from both windows, in the files and on screen.
[ "$(peer_state)" = approved ] || fail "the device is not approved after both windows ended"
library_holds likes 2 || fail "a like is gone after both windows ended: $(cat "$out/likes.txt")"
library_holds queue 2 || fail "a queued video is gone after both windows ended: $(cat "$out/queue.txt")"
start a 0
click "$queue_nav_x" "$queue_nav_y"
wait_title "^Lume — Shared watch queue$"
settled_digest 200 100 1000 600 >/dev/null
shot restart-queue
click "$settings_x" "$settings_y"
wait_title "^Lume — Settings$"
section_digest >/dev/null
shot restart-devices
quit a
echo "two windows on one folder passed"
