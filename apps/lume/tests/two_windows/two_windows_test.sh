#!/usr/bin/env bash
# Two windows on one data folder: two live `lume` processes side by side on a private Xvfb
# display, with one keyring (scripts/with-keyring), a stand-in yt-dlp and the fake Grayjay device
# (tests/data/sync/grayjay_peer.py) on 127.0.0.1. In turns they like and queue videos, one pairs
# the device and the other approves it, and each presses "Sync now". Nothing one did is undone by
# the other: the library document, the device list and a restarted window hold everything from
# both. Screenshots of every step are kept in OUTDIR.
#
#     two_windows_test.sh LUME SOURCE_DIR BIN_DIR OUTDIR
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../../scripts/lib/window_test.sh"
source "$here/../window/stand_in_ytdlp.sh"

fail_logs=("$4/*.log")
fail_log_lines=30

if [ "${1:-}" != --inside ]; then
  lume=$1 source_dir=$2 bin_dir=$3 out=$4
  rm -rf "$out"
  mkdir -p "$out"
  /usr/bin/python3 -c 'import dissononce' 2>/dev/null || missing_tools+=(python3-dissononce)
  skip_without_tools Xvfb xdotool import /usr/bin/python3 dbus-run-session gnome-keyring-daemon

  xvfb_pid=
  device_pid=
  stop_at_exit device_pid xvfb_pid
  start_private_xvfb 2600x900 "$out/xvfb.log" || fail "no X display"

  device_private=4a3acbfdb163dec651dfa3194dece676d437029c62a408b4c5ea9114246e4893
  /usr/bin/python3 -u "$source_dir/apps/lume/tests/data/sync/grayjay_peer.py" "$device_private" device \
    >"$out/device.jsonl" 2>"$out/device.log" &
  device_pid=$!
  for ((i = 0; i < 200; i++)); do
    [ -s "$out/device.jsonl" ] && break
    sleep 0.05
  done
  port=$(head -n 1 "$out/device.jsonl")
  [ -n "$port" ] || fail "the fake device did not start"
  invite=$(/usr/bin/python3 - "$device_private" "$port" <<'PY'
import base64, json, sys
from dissononce.dh.x25519.x25519 import X25519DH
from dissononce.dh.x25519.private import PrivateKey
key = X25519DH().generate_keypair(PrivateKey(bytes.fromhex(sys.argv[1]))).public.data
info = {"publicKey": base64.b64encode(key).decode(), "addresses": ["127.0.0.1"], "port": int(sys.argv[2]),
        "pairingCode": "two-windows-code"}
print("grayjay://pair/" + base64.urlsafe_b64encode(json.dumps(info).encode()).decode())
PY
)
  export E2E_DISPLAY="$DISPLAY" E2E_INVITE="$invite"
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

a_pid= b_pid= a_window= b_window=
stop_at_exit a_pid b_pid

# Places in a 1280 x 800 window, found from screenshots: the first two cards of Home, the
# watch page's like and queue buttons, the rail's Home, Queue and Settings, and the device-sync
# section at the end of Settings.
card1_x=240 card1_y=200 card2_x=560 card2_y=200
like_x=490 like_y=720 queue_x=704 queue_y=720
home_x=43 home_y=170 queue_nav_x=43 queue_nav_y=357 settings_x=42 settings_y=760
field_x=630 field_y=657 pair_x=1031 pair_y=657
approve_x=1027 approve_y=657 sync_x=1035 sync_y=660

# start NAME X: a window whose pid and id go to NAME_pid and NAME_window, at X on the display.
start() {
  local name=$1 x=$2 pid window i
  "$lume" >"$out/$name.log" 2>&1 &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "no visible window for $name"
  xdotool windowmove "$window" "$x" 0
  for ((i = 0; i < 200; i++)); do
    grep -q "first frame drawn" "$out/$name.log" && break
    sleep 0.1
  done
  printf -v "${name}_pid" %s "$pid"
  printf -v "${name}_window" %s "$window"
  sleep 1
}
title() { xdotool getwindowname "$1" 2>/dev/null; }
# wait_title WINDOW PATTERN: up to 15 s.
wait_title() {
  local i
  for ((i = 0; i < 300; i++)); do
    title "$1" | grep -q -- "$2" && return 0
    sleep 0.05
  done
  fail "the title is '$(title "$1")', not '$2'"
}
# Without a window manager the keyboard stays with the window that took it last: each click
# gives it to the window clicked, as a desktop would.
click() {
  xdotool windowfocus "$1" 2>/dev/null
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.15
  xdotool click 1
  sleep 0.4
}
scroll_to_end() {
  xdotool mousemove --window "$1" 680 450
  for ((i = 0; i < 40; i++)); do xdotool click 5; done
  sleep 0.5
}
shot() { import -window root "$out/$1.png"; }
# quit NAME: SIGTERM; the program ends within 10 s with status 0.
quit() {
  local pid_var=${1}_pid i status
  local pid=${!pid_var}
  kill -TERM "$pid"
  for ((i = 0; i < 200; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "$1 did not end within 10 s of SIGTERM"
  wait "$pid"
  status=$?
  printf -v "$pid_var" %s ""
  [ "$status" -eq 0 ] || fail "$1 exited with status $status"
}
# like_and_queue WINDOW CARD_X CARD_Y: opens the card from Home, likes and queues its video.
like_and_queue() {
  click "$1" "$home_x" "$home_y"
  wait_title "$1" "^Lume — Home$"
  sleep 0.5
  click "$1" "$2" "$3"
  for ((i = 0; i < 100; i++)); do
    case "$(title "$1")" in "Lume — Home" | "") sleep 0.1 ;; *) break ;; esac
  done
  sleep 0.5
  click "$1" "$like_x" "$like_y"
  click "$1" "$queue_x" "$queue_y"
}
connections() { tail -n +2 "$out/device.jsonl"; }
wait_device() {
  local test=$1 limit=$2 i
  for ((i = 0; i < limit * 10; i++)); do
    connections | /usr/bin/python3 -c "
import json, sys
lines = [json.loads(l) for l in sys.stdin if l.strip()]
sys.exit(0 if any($test for c in lines) else 1)" && return 0
    sleep 0.1
  done
  return 1
}
document="$XDG_DATA_HOME/orvo/lume/library.automerge"
peers="$XDG_STATE_HOME/orvo-lume/grayjay-peers.json"
# library_holds KEY COUNT: the library document's map KEY ("likes", "queue") holds at least
# COUNT entries set to true; waits up to 10 s for the writers.
library_holds() {
  local i
  for ((i = 0; i < 100; i++)); do
    "$bin_dir/automerge-dump" "$document" 2>/dev/null | /usr/bin/python3 -c "
import json, sys
lume = json.load(sys.stdin)['root']['lume']
found = set()
for candidate in lume:
    for key, values in candidate['map'].get('$1', [{'map': {}}])[0]['map'].items():
        if True in values:
            found.add(key)
print(' '.join(sorted(found)))
sys.exit(0 if len(found) >= $2 else 1)" >"$out/$1.txt" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# peer_state: "pending", "approved" or "revoked" for the one device in the device list.
peer_state() {
  /usr/bin/python3 -c "
import json, sys
peers = json.load(open(sys.argv[1]))['peers']
p = peers[0] if len(peers) == 1 else None
print('none' if p is None else 'revoked' if p['revoked_at'] is not None else 'pending' if p['pending_approval'] else 'approved')" "$peers" 2>/dev/null
}
# last_sync: when the one device last synced, as the device list holds it, or "never".
last_sync() {
  /usr/bin/python3 -c "
import json, sys
peers = json.load(open(sys.argv[1]))['peers']
print(peers[0]['last_sync_at'] if len(peers) == 1 and peers[0]['last_sync_at'] is not None else 'never')" "$peers" 2>/dev/null
}
wait_peer_state() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(peer_state)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the device list holds '$(peer_state)', not '$1'"
}

# 1. Two windows on one folder; each likes and queues a video in turn.
start a 0
start b 1300
shot start
like_and_queue "$a_window" "$card1_x" "$card1_y"
first=$(title "$a_window")
shot a-liked
like_and_queue "$b_window" "$card2_x" "$card2_y"
second=$(title "$b_window")
shot b-liked
[ "$first" != "$second" ] || fail "both windows opened '$first'"
library_holds likes 2 || fail "the library document lost a like: $(cat "$out/likes.txt")"
library_holds queue 2 || fail "the library document lost a queued video: $(cat "$out/queue.txt")"
# Each window shows the other's queue: the Queue page of both.
click "$a_window" "$queue_nav_x" "$queue_nav_y"
click "$b_window" "$queue_nav_x" "$queue_nav_y"
sleep 1.5
shot queues

# 2. Window A pairs the device; window B shows it within a second or two and approves it.
click "$b_window" "$settings_x" "$settings_y"
wait_title "$b_window" "^Lume — Settings$"
click "$a_window" "$settings_x" "$settings_y"
wait_title "$a_window" "^Lume — Settings$"
scroll_to_end "$a_window"
click "$a_window" "$field_x" "$field_y"
xdotool type --delay 2 "$E2E_INVITE"
sleep 0.3
click "$a_window" "$pair_x" "$pair_y"
wait_device 'c["pairing_code"] == "two-windows-code"' 40 || fail "the device saw no pairing"
wait_peer_state pending
sleep 2
scroll_to_end "$b_window"
shot paired-in-a
click "$b_window" "$approve_x" "$approve_y"
wait_peer_state approved
sleep 2
scroll_to_end "$a_window"
scroll_to_end "$b_window"
shot approved-in-b

# 3. "Sync now" in each window: both reach the device, and neither erases it from the list.
count=$(connections | wc -l)
synced=$(last_sync)
click "$a_window" "$sync_x" "$sync_y"
for ((i = 0; i < 300; i++)); do
  [ "$(connections | wc -l)" -gt "$count" ] && break
  sleep 0.1
done
[ "$(connections | wc -l)" -gt "$count" ] || fail "window A did not sync with the device approved in B"
# A pass can take more than one connection: B's count starts once A's pass has ended and
# saved, so that only B's own pass can raise it.
for ((i = 0; i < 300; i++)); do
  now=$(last_sync)
  [[ $now =~ ^[0-9]+$ && $now != "$synced" ]] && break
  sleep 0.1
done
[[ $now =~ ^[0-9]+$ && $now != "$synced" ]] || fail "window A's sync did not end within 30 s"
count=$(connections | wc -l)
click "$b_window" "$sync_x" "$sync_y"
for ((i = 0; i < 300; i++)); do
  [ "$(connections | wc -l)" -gt "$count" ] && break
  sleep 0.1
done
[ "$(connections | wc -l)" -gt "$count" ] || fail "window B did not sync with the device"
sleep 1
[ "$(peer_state)" = approved ] || fail "a sync erased the device: the list holds '$(peer_state)'"
shot synced
quit a
quit b

# 4. A restart holds everything from both windows, in the files and on screen.
[ "$(peer_state)" = approved ] || fail "the device is not approved after both windows ended"
library_holds likes 2 || fail "a like is gone after both windows ended: $(cat "$out/likes.txt")"
library_holds queue 2 || fail "a queued video is gone after both windows ended: $(cat "$out/queue.txt")"
start a 0
click "$a_window" "$queue_nav_x" "$queue_nav_y"
sleep 2
shot restart-queue
click "$a_window" "$settings_x" "$settings_y"
wait_title "$a_window" "^Lume — Settings$"
scroll_to_end "$a_window"
shot restart-devices
quit a
echo "two windows on one folder passed"
