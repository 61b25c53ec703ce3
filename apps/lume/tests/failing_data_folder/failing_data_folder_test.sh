#!/usr/bin/env bash
# The data folder fails under the live program: a small tmpfs in a private mount namespace is
# the folder, made full, then read-only, then (the program running as uid 65534) without
# permission. Each time a change to the likes or the queue is not saved: the window says so (screenshots in
# OUTDIR), a full disk that frees up again loses nothing, and quitting while writes fail writes
# recovery copies, names them and exits with a failure status; a copy put back in place holds
# the change.
#
#     failing_data_folder_test.sh LUME SOURCE_DIR BIN_DIR OUTDIR
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../../scripts/lib/window_test.sh"
keep_off_the_network
source "$here/../window/stand_in_ytdlp.sh"

fail_logs=("$4/*.log")
fail_log_lines=30

if [ "${1:-}" != --inside ]; then
  out=$4
  rm -rf "$out"
  mkdir -p "$out"
  skip_without_tools Xvfb xdotool xwd convert unshare setpriv dd
  # A mount namespace of our own: as root directly, else in a user namespace (where the
  # permission case cannot change users and is left out).
  if [ "$(id -u)" = 0 ]; then
    namespace=(unshare -m --propagation private)
  else
    namespace=(unshare -r -m --propagation private)
  fi
  if ! "${namespace[@]}" true 2>"$out/unshare.log"; then
    [ "${CI:-}" = true ] && fail "private mount namespaces are refused here: $(cat "$out/unshare.log")"
    echo "SKIP: private mount namespaces are refused here: $(cat "$out/unshare.log")"
    exit 77
  fi
  exec "${namespace[@]}" "$0" --inside "$@"
fi

shift
lume=$1 source_dir=$2 bin_dir=$3 out=$4
xvfb_pid= app_pid= window=
stop_at_exit app_pid xvfb_pid
at_exit() { umount "$data" 2>/dev/null; }
start_private_xvfb 1280x900 "$out/xvfb.log" || fail "no X display"

write_stand_in_ytdlp "$out/bin" "$source_dir"
chmod 755 "$out" "$out/bin"
export PATH="$out/bin:$PATH"
export ORVO_LUME_LIVE_ORIGIN=http://127.0.0.1:9
# No session bus: device sync stays unavailable and nothing reaches a desktop.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"
data=$out/data
home=$out/home
mkdir -p "$data" "$home" "$out/state"
export XDG_DATA_HOME=$data XDG_STATE_HOME=$out/state HOME=$home
document=$data/orvo/lume/library.automerge
mount -t tmpfs -o size=1m,mode=0755 tmpfs "$data" || fail "could not mount a tmpfs on the data folder"

# Places in a 1280 x 800 window, found from screenshots: Home in the rail, the two cards of
# Home (the stand-in's trending feed), and the watch page's like and queue buttons for a video
# neither liked nor queued. The buttons' row ends at the right, so a wider or narrower queue
# label moves the like button; the queue button's right end (queue_end_x) stays.
home_x=43 home_y=170
cards=("240 200" "560 200")
like_x=527 like_y=720 queue_x=704 queue_y=720 queue_end_x=745

# start NAME [COMMAND PREFIX...]: the program, its output in $out/NAME.log.
start() {
  local name=$1
  shift
  start_window "$out/$name.log" "$@" "$lume"
  wait_first_frame "$out/$name.log"
}
# The watch page's row of buttons.
buttons=(380 690 420 60)
# open_card CARD: opens the card (0 or 1) from Home once the feed has drawn it.
open_card() {
  click "$home_x" "$home_y"
  wait_title "^Lume — Home$"
  # shellcheck disable=SC2086 # the card's place is two words on purpose
  wait_until 30 card_drawn ${cards[$1]} || fail "Home shows no card $1"
  # shellcheck disable=SC2086
  click ${cards[$1]}
  wait_title_change "Lume — Home"
  settled_digest "${buttons[@]}" >/dev/null
}
# like_and_queue CARD: likes and queues the card's video, which is neither yet; each button
# changes before the next click.
like_and_queue() {
  local row
  open_card "$1"
  row=$(settled_digest "${buttons[@]}")
  click "$like_x" "$like_y"
  wait_region_change "${buttons[@]}" "$row" || fail "the like button did not change"
  row=$(settled_digest "${buttons[@]}")
  click "$queue_x" "$queue_y"
  wait_region_change "${buttons[@]}" "$row" || fail "the queue button did not change"
}
# toggle_queue CARD: presses the card's video's queue button.
toggle_queue() {
  open_card "$1"
  click "$queue_end_x" "$queue_y"
}
# quit: SIGTERM; the exit status goes to exit_status.
quit() { terminate 15; }
# marked FILE MAP: the ids set to true in a library document's map ("likes", "queue"), sorted,
# on one line.
marked() {
  "$bin_dir/automerge-dump" "$1" 2>/dev/null | /usr/bin/python3 -c "
import json, sys
found = set()
for candidate in json.load(sys.stdin)['root']['lume']:
    for key, values in candidate['map'].get(sys.argv[1], [{'map': {}}])[0]['map'].items():
        if values and values[0] is True:
            found.add(key)
print(' '.join(sorted(found)))" "$2"
}
liked() { marked "$1" likes; }
queued() { marked "$1" queue; }
# wait_any_like FILE: up to 20 s for a first like; prints it.
wait_any_like() {
  # shellcheck disable=SC2317 # called through wait_until
  any_like() { [ -n "$(liked "$1")" ]; }
  wait_until 20 any_like "$1" && liked "$1"
}
# wait_likes FILE COUNT: up to 20 s for the file to hold COUNT likes.
wait_likes() {
  # shellcheck disable=SC2317 # called through wait_until
  likes_are() { [ "$(liked "$1" | wc -w)" = "$2" ]; }
  wait_until 20 likes_are "$1" "$2"
}
# A notice has been put on screen for a failing save since the log's line count $2.
saves_failed_in() { tail -n "+$2" "$out/$1.log" | grep -q "could not save the shared library document"; }
wait_save_failure() {
  wait_until 20 saves_failed_in "$1" "$2" && return 0
  shot "$1-no-failure"
  fail "$1: no failing save was reported"
}
# recovery_copy: the newest library recovery copy in HOME.
recovery_copy() { ls -t "$home"/lume-library-recovery-*.automerge 2>/dev/null | head -n 1; }

# 1. Full: the changes wait, the notice shows, and once space returns nothing is lost.
start full
like_and_queue 0
first=$(wait_any_like "$document") || fail "the first like was not saved"
dd if=/dev/zero of="$data/filler" bs=4k 2>/dev/null
lines=$(wc -l <"$out/full.log")
like_and_queue 1
wait_save_failure full "$lines"
shot full-notice
[ "$(liked "$document")" = "$first" ] || fail "a like reached a full disk"
rm "$data/filler"
wait_likes "$document" 2
both=$(liked "$document")
[ "$(echo "$both" | wc -w)" = 2 ] || fail "the like made while the disk was full was lost once space returned: $both"
second=$(echo "$both" | tr ' ' '\n' | grep -vx "$first")
[ "$(queued "$document")" = "$both" ] || fail "the queue holds '$(queued "$document")', not '$both'"
shot full-saved-again
quit
[ "$exit_status" = 0 ] || fail "quitting after the disk took the writes again exited $exit_status"

# 2. Read-only: quitting writes a recovery copy, names it and fails; the copy holds the change
#    (the first video taken out of the queue).
start read-only
mount -o remount,ro "$data" || fail "could not make the data folder read-only"
lines=$(wc -l <"$out/read-only.log")
toggle_queue 0
wait_save_failure read-only "$lines"
shot read-only-notice
quit
[ "$exit_status" != 0 ] || fail "quitting with unsaved changes exited 0"
copy=$(recovery_copy)
[ -n "$copy" ] || fail "no recovery copy in $home"
grep -q "A recovery copy is at $copy" "$out/read-only.log" || fail "the recovery copy is not named on standard error"
[ "$(queued "$document")" = "$both" ] || fail "the read-only folder changed"
[ "$(queued "$copy")" = "$second" ] || fail "the recovery copy queues '$(queued "$copy")', not '$second'"
[ "$(liked "$copy")" = "$both" ] || fail "the recovery copy likes '$(liked "$copy")', not '$both'"
mount -o remount,rw "$data" || fail "could not make the data folder writable again"
cp "$copy" "$document"
rm "$copy"

# 3. No permission: the program runs as uid 65534 and loses the right to write its folder.
if [ "$(id -u)" = 0 ] && [ -z "${LUME_NO_SETPRIV:-}" ]; then
  chown -R 65534:65534 "$data" "$home" "$out/state"
  chmod 755 "$out"
  start no-permission setpriv --reuid=65534 --regid=65534 --clear-groups
  # The folder goes to another user: the program can neither write in it nor take it back
  # with chmod, as it could a folder of its own.
  chown 0:0 "$data/orvo/lume"
  chmod 0755 "$data/orvo/lume"
  lines=$(wc -l <"$out/no-permission.log")
  toggle_queue 0
  wait_save_failure no-permission "$lines"
  shot no-permission-notice
  quit
  [ "$exit_status" != 0 ] || fail "quitting without permission to save exited 0"
  copy=$(recovery_copy)
  [ -n "$copy" ] || fail "no recovery copy in $home after the permission case"
  [ "$(queued "$copy")" = "$both" ] || fail "the recovery copy queues '$(queued "$copy")', not '$both'"
  chown 65534:65534 "$data/orvo/lume"
  chmod 0700 "$data/orvo/lume"
  cp "$copy" "$document"
  chown 65534:65534 "$document"
  start restarted setpriv --reuid=65534 --regid=65534 --clear-groups
  shot restarted
  quit
  [ "$exit_status" = 0 ] || fail "the restart on the restored folder exited $exit_status"
  [ "$(queued "$document")" = "$both" ] || fail "after the restart the queue holds '$(queued "$document")'"
  [ "$(liked "$document")" = "$both" ] || fail "after the restart the likes are '$(liked "$document")'"
else
  echo "note: the permission case needs root; left out"
fi
echo "failing data folder passed"
