#!/usr/bin/env bash
# Device sync end to end: the live program on a private Xvfb display, its key from a real
# gnome-keyring (scripts/with-keyring), and a fake Grayjay device (tests/data/sync/grayjay_peer.py
# on python3-dissononce) on 127.0.0.1. An invite is typed into the settings screen's pairing
# field, the device is paired and approved, and a sync brings its subscriptions into the library
# document and its history into the owner-local history file. A restart keeps the same device
# key, the key is nowhere on disk in the clear, and the invite is neither logged nor kept.
#
#     device_sync_window_test.sh LUME SOURCE_DIR BIN_DIR OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"

lume=$1
source_dir=$2
bin_dir=$3
out=$4

fail_logs=("$out/*.log" "$out/*.jsonl")
fail_log_lines=30

if [ "${1:-}" != --inside ]; then
  rm -rf "$out"
  mkdir -p "$out"
  /usr/bin/python3 -c 'import dissononce' 2>/dev/null || missing_tools+=(python3-dissononce)
  skip_without_tools Xvfb xdotool import /usr/bin/python3 dbus-run-session gnome-keyring-daemon secret-tool

  xvfb_pid=
  device_pid=
  stop_at_exit device_pid xvfb_pid

  start_private_xvfb 1280x900 "$out/xvfb.log" || fail "no X display"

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
  # A link whose last piece is the URL-safe base64 of the device description, with a pairing code.
  invite=$(/usr/bin/python3 - "$device_private" "$port" <<'PY'
import base64, json, sys
from dissononce.dh.x25519.x25519 import X25519DH
from dissononce.dh.x25519.private import PrivateKey
key = X25519DH().generate_keypair(PrivateKey(bytes.fromhex(sys.argv[1]))).public.data
info = {"publicKey": base64.b64encode(key).decode(), "addresses": ["127.0.0.1"], "port": int(sys.argv[2]),
        "pairingCode": "e2e-pairing-code"}
print("grayjay://pair/" + base64.urlsafe_b64encode(json.dumps(info).encode()).decode())
PY
)
  export E2E_DISPLAY="$DISPLAY" E2E_INVITE="$invite"
  "$source_dir/scripts/with-keyring" "$0" --inside "$lume" "$source_dir" "$bin_dir" "$out"
  exit $?
fi

# Inside the private D-Bus session with an unlocked keyring and throw-away HOME and XDG folders.
shift
lume=$1
source_dir=$2
bin_dir=$3
out=$4
fail_logs=("$out/*.log" "$out/*.jsonl")
export DISPLAY=$E2E_DISPLAY
APPROVE_X=1027 APPROVE_Y=657 SYNC_X=1035 SYNC_Y=660
[ "${LUME_TEST_KEYRING:-}" = 1 ] || fail "no keyring answers inside with-keyring"
mkdir -p "$out/bin"
printf '#!/bin/sh\nexit 1\n' >"$out/bin/yt-dlp"
chmod +x "$out/bin/yt-dlp"
export PATH="$out/bin:$PATH"

app_pid=
window=
stop_at_exit app_pid

title() { xdotool getwindowname "$window" 2>/dev/null; }
start() {
  local name=$1
  "$lume" >"$out/$name.log" 2>&1 &
  app_pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "no visible window for lume"
  xdotool windowmove "$window" 0 0
  for ((i = 0; i < 300; i++)); do
    title | grep -q "^Lume — " && break
    sleep 0.05
  done
  sleep 0.5
}
terminate() {
  kill -TERM "$app_pid"
  for ((i = 0; i < 200; i++)); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$app_pid" 2>/dev/null && fail "lume did not end within 10 s of SIGTERM"
  wait "$app_pid"
  app_pid=
}
click() {
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.1
  xdotool click 1
  sleep 0.3
}
shot() { import -window root "$out/$1.png"; }
# Waits up to $2 seconds for a line of the device's summaries that matches the Python test $1.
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
dump() { "$bin_dir/automerge-dump" "$1" 2>/dev/null; }

# The settings screen in a 1280 x 800 window at the display's top-left, scrolled to its end,
# where the device-sync section is the last one. Places found from screenshots of that view.
scroll_to_end() {
  xdotool mousemove --window "$window" 680 450
  for ((i = 0; i < 40; i++)); do xdotool click 5; done
  sleep 0.5
}
go_to_pairing_field() {
  click 42 760
  for ((i = 0; i < 100; i++)); do
    [ "$(title)" = "Lume — Settings" ] && break
    sleep 0.05
  done
  [ "$(title)" = "Lume — Settings" ] || return 1
  scroll_to_end
  click 630 657
}
press_pair() { click 1031 657; }
press_approve() { scroll_to_end; click "$APPROVE_X" "$APPROVE_Y"; }
press_sync_now() { scroll_to_end; click "$SYNC_X" "$SYNC_Y"; }

# 1. Pair, approve and sync through the settings screen.
start first
go_to_pairing_field || fail "could not reach the pairing field"
shot settings-before
xdotool type --delay 2 "$E2E_INVITE"
sleep 0.3
press_pair || fail "could not press Pair device"
wait_device 'c["pairing_code"] == "e2e-pairing-code"' 40 || fail "the device saw no pairing with the invite's code"
sleep 1
scroll_to_end
shot settings-paired
press_approve || fail "could not press Approve"
sleep 1
scroll_to_end
shot settings-approved
press_sync_now || fail "could not press Sync now"
wait_device 'any(d["sub"] == 202 for d in c["data"])' 60 || fail "the device received no subscriptions"
shot settings-synced

document="$XDG_DATA_HOME/orvo/lume/library.automerge"
for ((i = 0; i < 200; i++)); do
  dump "$document" | grep -q "pulledchannel" && break
  sleep 0.1
done
dump "$document" >"$out/library-dump.json"
/usr/bin/python3 -c "
import json, sys
subscriptions = json.load(open(sys.argv[1]))['root']['lume'][0]['map']['subscriptions'][0]['map']
sys.exit(0 if subscriptions.get('https://youtube.com/@pulledchannel') == [True] else 1)" "$out/library-dump.json" 2>/dev/null \
  || fail "the pulled subscription is not in the library document ($(find "$XDG_DATA_HOME" -type f | tr '\n' ' '))"
terminate
history_file=$(find "$XDG_DATA_HOME/orvo/lume/history" -name '*.automerge' | head -n 1)
[ -n "$history_file" ] || fail "no owner-local history file"
dump "$history_file" | grep -q "dQw4w9WgXcQ" || fail "the pulled history entry is not in the owner-local history"

first_key=$(connections | /usr/bin/python3 -c "
import json, sys
print([json.loads(l) for l in sys.stdin if l.strip()][-1]['client_key'])")
count=$(connections | wc -l)

# 2. A restart syncs on its first frame under the same device key.
start second
for ((i = 0; i < 300; i++)); do
  [ "$(connections | wc -l)" -gt "$count" ] && break
  sleep 0.1
done
[ "$(connections | wc -l)" -gt "$count" ] || fail "the restarted program did not sync"
terminate
keys=$(connections | /usr/bin/python3 -c "
import json, sys
print(' '.join(sorted({json.loads(l)['client_key'] for l in sys.stdin if l.strip()})))")
[ "$keys" = "$first_key" ] || fail "the device key changed across the restart: $keys"

# 3. The key, as Python derives it from the keyring's secret, is the one the device saw, and no
#    file holds it, the secret or the invite.
secret-tool lookup application "Orvo Lume" >"$out/secret.bin.tmp" || fail "the keyring holds no secret for Orvo Lume"
/usr/bin/python3 - "$out/secret.bin.tmp" "$first_key" "$HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CONFIG_HOME" \
  "$XDG_CACHE_HOME" "$out" "$E2E_INVITE" <<'PY' || fail "key check failed"
import base64, hashlib, os, sys
from dissononce.dh.x25519.x25519 import X25519DH
from dissononce.dh.x25519.private import PrivateKey
secret_path, seen_key, *folders, invite = sys.argv[1:]
secret = open(secret_path, "rb").read()
os.remove(secret_path)
private = hashlib.sha256(b"qaxe.mirn.holvent-drass-pikow-k4z\0" + secret).digest()
public = X25519DH().generate_keypair(PrivateKey(private)).public.data
assert public.hex() == seen_key, "the device saw another key than the keyring's secret gives"
needles = {
    "private key": [private, private.hex().encode(), base64.b64encode(private), base64.urlsafe_b64encode(private)],
    "secret": [secret, secret.hex().encode(), base64.b64encode(secret)],
    "invite": [invite.encode(), invite.rsplit("/", 1)[1].encode(), b"e2e-pairing-code"],
}
for folder in folders:
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            if path.endswith(".png") or name == "device.jsonl" or "keyrings" in path:
                continue
            try:
                data = open(path, "rb").read()
            except OSError:
                continue
            for what, forms in needles.items():
                assert not any(form in data for form in forms), f"{path} holds the {what}"
print("key checks passed")
PY
peers="$XDG_STATE_HOME/orvo-lume/grayjay-peers.json"
[ "$(stat -c %a "$peers")" = 600 ] || fail "the peer store is not owner-only"
grep -q '"pending_approval": false' "$peers" || fail "the device is not approved in the peer store"

# 4. Revoke asks first; once confirmed the device is revoked, and pasting its invite again
#    pairs it again, waiting for approval.
REVOKE_X=1031 REVOKE_Y=708 CONFIRM_X=1015 CONFIRM_Y=708
start fourth
go_to_pairing_field || fail "could not reach the settings screen again"
scroll_to_end
click "$REVOKE_X" "$REVOKE_Y"
scroll_to_end
shot settings-revoke-asked
grep -q '"revoked_at": null' "$peers" || fail "the first click on Revoke revoked the device"
click "$CONFIRM_X" "$CONFIRM_Y"
for ((i = 0; i < 100; i++)); do
  grep -q '"revoked_at": [0-9]' "$peers" && break
  sleep 0.05
done
grep -q '"revoked_at": [0-9]' "$peers" || fail "confirming did not revoke the device"
scroll_to_end
shot settings-revoked
pairings=$(connections | grep -c '"pairing_code": "e2e-pairing-code"')
go_to_pairing_field || fail "could not reach the pairing field again"
xdotool type --delay 2 "$E2E_INVITE"
sleep 0.3
press_pair || fail "could not press Pair device again"
for ((i = 0; i < 400; i++)); do
  [ "$(connections | grep -c '"pairing_code": "e2e-pairing-code"')" -gt "$pairings" ] && break
  sleep 0.1
done
for ((i = 0; i < 100; i++)); do
  grep -q '"pending_approval": true' "$peers" && break
  sleep 0.05
done
scroll_to_end
shot settings-paired-again
grep -q '"pending_approval": true' "$peers" || fail "pasting the revoked device's invite did not pair it again"
grep -q '"revoked_at": null' "$peers" || fail "the device paired again is still revoked"
terminate
echo "device sync end to end passed"
