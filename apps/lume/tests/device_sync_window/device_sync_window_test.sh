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
keep_off_the_network
source "$(dirname "${BASH_SOURCE[0]}")/../window/fake_device.sh"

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
  skip_without_tools Xvfb xdotool xwd convert /usr/bin/python3 dbus-run-session gnome-keyring-daemon secret-tool

  xvfb_pid=
  device_pid=
  stop_at_exit device_pid xvfb_pid

  start_private_xvfb 1280x900 "$out/xvfb.log" || fail "no X display"

  start_fake_device "$source_dir" "$out" e2e-pairing-code
  export E2E_DISPLAY="$DISPLAY" E2E_INVITE="$device_invite"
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

# start NAME: the program, its output in $out/NAME.log, once its first frame is drawn.
start() {
  start_window "$out/$1.log" "$lume"
  wait_first_frame "$out/$1.log"
}
dump() { "$bin_dir/automerge-dump" "$1" 2>/dev/null; }

# The settings screen in a 1280 x 800 window at the display's top-left, scrolled to its end,
# where the device-sync section is the last one. Places found from screenshots of that view.
scroll_to_end() {
  xdotool mousemove --window "$window" 680 450 click --repeat 40 --delay 5 5
}
# The device-sync section once scrolled to its end and drawn.
section=(130 400 1000 400)
section_digest() {
  scroll_to_end
  settled_digest "${section[@]}"
}
# wait_section_change DIGEST: up to 30 s for the section to show something else than DIGEST.
wait_section_change() {
  local attempt
  for ((attempt = 0; attempt < 30; attempt++)); do
    [ "$(section_digest)" != "$1" ] && return 0
    sleep 1
  done
  return 1
}
go_to_pairing_field() {
  click 42 760
  wait_title "^Lume — Settings$"
  # The page scrolls smoothly: click once it stands still.
  section_digest >/dev/null
  click 630 657
}
press_pair() { click 1031 657; }
press_approve() { section_digest >/dev/null; click "$APPROVE_X" "$APPROVE_Y"; }
press_sync_now() { section_digest >/dev/null; click "$SYNC_X" "$SYNC_Y"; }

peers="$XDG_STATE_HOME/orvo-lume/grayjay-peers.json"

# 1. Pair, approve and sync through the settings screen.
start first
go_to_pairing_field || fail "could not reach the pairing field"
shot settings-before
unpaired=$(section_digest)
xdotool type --delay 2 "$E2E_INVITE"
press_pair || fail "could not press Pair device"
wait_device 'c["pairing_code"] == "e2e-pairing-code"' 40 || fail "the device saw no pairing with the invite's code"
wait_section_change "$unpaired" || fail "the settings screen does not show the paired device"
pending=$(section_digest)
shot settings-paired
press_approve || fail "could not press Approve"
wait_line "$peers" '"pending_approval": false' || fail "Approve did not approve the device"
wait_section_change "$pending" || fail "the settings screen does not show the approved device"
shot settings-approved
press_sync_now || fail "could not press Sync now"
wait_device 'any(d["sub"] == 202 for d in c["data"])' 60 || fail "the device received no subscriptions"
shot settings-synced

document="$XDG_DATA_HOME/orvo/lume/library.automerge"
# shellcheck disable=SC2317 # called through wait_until
pulled_channel_saved() { dump "$document" | grep -q "pulledchannel"; }
wait_until 20 pulled_channel_saved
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
# shellcheck disable=SC2317 # called through wait_until
more_connections() { [ "$(connections | wc -l)" -gt "$count" ]; }
wait_until 30 more_connections || fail "the restarted program did not sync"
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
[ "$(stat -c %a "$peers")" = 600 ] || fail "the peer store is not owner-only"
grep -q '"pending_approval": false' "$peers" || fail "the device is not approved in the peer store"

# 4. Revoke asks first; once confirmed the device is revoked, and pasting its invite again
#    pairs it again, waiting for approval.
REVOKE_X=1031 REVOKE_Y=708 CONFIRM_X=1015 CONFIRM_Y=708
start fourth
go_to_pairing_field || fail "could not reach the settings screen again"
approved=$(section_digest)
click "$REVOKE_X" "$REVOKE_Y"
wait_section_change "$approved" || fail "the first click on Revoke did not ask to confirm"
shot settings-revoke-asked
grep -q '"revoked_at": null' "$peers" || fail "the first click on Revoke revoked the device"
asked=$(section_digest)
click "$CONFIRM_X" "$CONFIRM_Y"
wait_line "$peers" '"revoked_at": [0-9]' 10 || fail "confirming did not revoke the device"
wait_section_change "$asked" || fail "the settings screen does not show the device revoked"
shot settings-revoked
pairings=$(connections | grep -c '"pairing_code": "e2e-pairing-code"')
go_to_pairing_field || fail "could not reach the pairing field again"
xdotool type --delay 2 "$E2E_INVITE"
press_pair || fail "could not press Pair device again"
# shellcheck disable=SC2317 # called through wait_until
paired_again() { [ "$(connections | grep -c '"pairing_code": "e2e-pairing-code"')" -gt "$pairings" ]; }
wait_until 40 paired_again
wait_line "$peers" '"pending_approval": true' 10
scroll_to_end
shot settings-paired-again
grep -q '"pending_approval": true' "$peers" || fail "pasting the revoked device's invite did not pair it again"
grep -q '"revoked_at": null' "$peers" || fail "the device paired again is still revoked"
terminate
echo "device sync end to end passed"
