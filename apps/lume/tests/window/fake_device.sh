# Sourced by the window tests that pair the program with the fake Grayjay device
# (tests/data/sync/grayjay_peer.py, on python3-dissononce). Needs window_test.sh (fail,
# wait_until) sourced first.
#
#     start_fake_device SOURCE_DIR OUTDIR PAIRING_CODE
#
# Starts the device on 127.0.0.1: it writes its port, then a JSON summary of each connection,
# to OUTDIR/device.jsonl (its log to OUTDIR/device.log). Sets device_pid (for the caller's
# cleanup) and device_invite, the invite link a person would paste: the URL-safe base64 of the
# device's description, with PAIRING_CODE. Fails when the device does not start.
start_fake_device() {
  local source_dir=$1 out=$2 code=$3 port
  local private=4a3acbfdb163dec651dfa3194dece676d437029c62a408b4c5ea9114246e4893
  /usr/bin/python3 -u "$source_dir/apps/lume/tests/data/sync/grayjay_peer.py" "$private" device \
    >"$out/device.jsonl" 2>"$out/device.log" &
  device_pid=$!
  wait_until 30 test -s "$out/device.jsonl"
  port=$(head -n 1 "$out/device.jsonl")
  [ -n "$port" ] || fail "the fake device did not start"
  device_invite=$(/usr/bin/python3 - "$private" "$port" "$code" <<'PY'
import base64, json, sys
from dissononce.dh.x25519.x25519 import X25519DH
from dissononce.dh.x25519.private import PrivateKey
key = X25519DH().generate_keypair(PrivateKey(bytes.fromhex(sys.argv[1]))).public.data
info = {"publicKey": base64.b64encode(key).decode(), "addresses": ["127.0.0.1"], "port": int(sys.argv[2]),
        "pairingCode": sys.argv[3]}
print("grayjay://pair/" + base64.urlsafe_b64encode(json.dumps(info).encode()).decode())
PY
  ) || fail "could not write the device's invite"
}

# The device's connection summaries, one JSON object a line, oldest first.
connections() { tail -n +2 "$out/device.jsonl"; }

# wait_device TEST SECONDS: up to SECONDS for a connection summary c for which the Python
# expression TEST holds.
wait_device() {
  local test=$1 limit=$2
  # shellcheck disable=SC2317 # called through wait_until
  device_saw() {
    connections | /usr/bin/python3 -c "
import json, sys
lines = [json.loads(l) for l in sys.stdin if l.strip()]
sys.exit(0 if any($test for c in lines) else 1)"
  }
  wait_until "$limit" device_saw
}
