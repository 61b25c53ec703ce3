#!/usr/bin/python3
"""A fake Grayjay device for the transport tests, built on the dissononce Noise library.

Usage: grayjay_peer.py <static private key hex> <scenario>

Listens on 127.0.0.1, prints its port, serves one connection as the scenario says and prints a
JSON summary of what the client sent when the connection ends. Scenarios:
  (every scenario but refuse first answers the authorization with a ping, a data packet and
  an authorization)
  authorize     answer the authorization with a ping and an authorization, send one unsolicited
                data packet, then record everything until the client hangs up
  refuse        answer the authorization with a refusal
  pull          answer the state exchange with pings, garbage, two subscription packages (the
                second as a stream) and a history package, then hang up once the ping is answered
  pull-corrupt  answer the state exchange with one package, then a frame whose tag is broken
  pull-stream   answer the state exchange with a stream data segment at the wrong offset
  trickle-handshake  send the handshake answer one byte a second
  trickle-pull  answer the state exchange with one package, then a frame one byte a second
  device        a paired device: serve connection after connection until killed, printing one
                summary per connection; a state exchange is answered with DEVICE_CHANNELS and
                DEVICE_HISTORY, pushed subscriptions are recorded, a pairing just ends
  hostile-*     a device that misbehaves (see HOSTILE below) on a pull, then waits until the
                client hangs up
  device-state FILE COUNT
                like device, for COUNT connections (or until a file FILE.done appears, or ten
                minutes pass without one), then exit; each state exchange is answered
                from the JSON file FILE as it is then: {"subscriptions": [[url, creationTime]],
                "removals": {url: time}, "history": [url or a whole history item]} or, in place
                of "history", "history_text": the history payload as it is sent, so a test can
                change the device between passes
"""
import gzip
import json
import os
import select
import socket
import struct
import sys
import time
import uuid

from dissononce.cipher.chachapoly import ChaChaPolyCipher
from dissononce.dh.x25519.private import PrivateKey
from dissononce.dh.x25519.x25519 import X25519DH
from dissononce.hash.blake2b import Blake2bHash
from dissononce.processing.handshakepatterns.interactive.IK import IKHandshakePattern
from dissononce.processing.handshakepatterns.oneway.N import NHandshakePattern
from dissononce.processing.impl.cipherstate import CipherState
from dissononce.processing.impl.handshakestate import HandshakeState
from dissononce.processing.impl.symmetricstate import SymmetricState

MAX_PAYLOAD = 65512


def read_exact(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def new_handshake():
    return HandshakeState(SymmetricState(CipherState(ChaChaPolyCipher()), Blake2bHash()), X25519DH())


def packet(opcode, sub, flag, payload=b""):
    return struct.pack("<IBBB", len(payload) + 3, opcode, sub, flag) + payload


def channel(url):
    return {"id": {"platform": "YouTube", "value": url}, "name": url, "url": url, "extra": [1, 2]}


def package(urls, padding=""):
    subs = [{"channel": dict(channel(url), description=padding), "creationTime": 1700000000} for url in urls]
    return json.dumps({"subscriptions": subs, "subscriptionRemovals": {}}).encode()


HISTORY = [
    {"video": {"url": "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "name": "kept"}},
    {"video": {"url": "https://www.youtube.com/channel/UCxyz"}},
    {},
    {"video": None},
    {"video": {"name": "no url"}},
    {"video": {"url": "https://youtu.be/9bZkp7q19f0?t=42"}},
    {"video": {"url": "https://m.youtube.com/watch?feature=share&v=kJQP7kiw5Fk&t=3"}},
    {"video": {"url": "https://www.youtube.com/watch?v=tooShort"}},
    {"video": {"url": "https://example.com/watch?v=dQw4w9WgXcQ"}},
]

DEVICE_CHANNELS = ["https://www.youtube.com/@pulledchannel"]
DEVICE_HISTORY = [{"video": {"url": "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "name": "pulled"}}]


class Session:
    def __init__(self, conn, to_client, from_client, summary):
        self.conn = conn
        self.summary = summary
        self.to_client = to_client
        self.from_client = from_client
        self.streams = {}

    def send_packet(self, raw):
        ciphertext = self.to_client.encrypt_with_ad(b"", raw)
        self.conn.sendall(struct.pack("<I", len(ciphertext)) + ciphertext)

    def read_packet(self):
        """The next packet (opcode, sub, flag, payload), with streams put back together; pongs
        are counted."""
        while True:
            length = struct.unpack("<I", read_exact(self.conn, 4))[0]
            raw = self.from_client.decrypt_with_ad(b"", read_exact(self.conn, length))
            size, opcode, sub, flag = struct.unpack("<IBBB", raw[:7])
            assert size == len(raw) - 4
            body = raw[7:]
            if opcode == 1:
                self.summary["pongs"] += 1
            if opcode != 3:
                return opcode, sub, flag, body
            sid, word = struct.unpack("<II", body[:8])
            if sub == 0:
                self.streams[sid] = {"total": word, "header": body[8:11], "bytes": body[11:]}
                continue
            assert word == len(self.streams[sid]["bytes"])
            self.streams[sid]["bytes"] += body[8:]
            if sub == 2:
                stream = self.streams.pop(sid)
                assert len(stream["bytes"]) == stream["total"]
                opcode, sub, flag = stream["header"]
                return opcode, sub, flag, stream["bytes"]

    def read_other_than_pong(self):
        while True:
            packet = self.read_packet()
            if packet[0] != 1:
                return packet

    def send_stream(self, stream_id, opcode, sub, flag, payload):
        first = MAX_PAYLOAD - 11
        self.send_packet(packet(3, 0, 0, struct.pack("<II", stream_id, len(payload))
                                + bytes([opcode, sub, flag]) + payload[:first]))
        offset = first
        while offset < len(payload):
            part = payload[offset:offset + MAX_PAYLOAD - 8]
            kind = 2 if offset + len(part) == len(payload) else 1
            self.send_packet(packet(3, kind, 0, struct.pack("<II", stream_id, offset) + part))
            offset += len(part)


def trickle(conn, data):
    for byte in data[:30]:
        conn.sendall(bytes([byte]))
        time.sleep(1)


def wait_for_hang_up(conn):
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass


def frame(session, raw):
    ciphertext = session.to_client.encrypt_with_ad(b"", raw)
    return struct.pack("<I", len(ciphertext)) + ciphertext


def first_package():
    return packet(4, 202, 1, gzip.compress(package(["https://www.youtube.com/@first"])))


def stall_mid_frame(session, conn):
    session.send_packet(first_package())
    half = frame(session, packet(4, 203, 0, b"[]"))
    conn.sendall(half[:len(half) // 2])


def drip(session, conn):
    for byte in frame(session, first_package()):
        conn.sendall(bytes([byte]))
        time.sleep(DRIP_SECONDS)


def ping_flood(session, conn):
    try:
        while True:
            session.send_packet(packet(0, 0, 0))
    except OSError:
        pass


def four_streams(session, conn):
    for stream_id in range(4):
        session.send_packet(packet(3, 0, 0, struct.pack("<II", stream_id, 8 * 1024 * 1024) + bytes([4, 202, 0]) + b"{"))


def huge_frame(session, conn):
    conn.sendall(b"\xff\xff\xff\xff" + b"x" * 64)


BOMB = [b""]


def gzip_bomb(session, conn):
    session.send_packet(packet(4, 202, 1, BOMB[0]))


def replayed(session, conn):
    data = frame(session, first_package())
    conn.sendall(data + data)


def reordered(session, conn):
    first = frame(session, first_package())
    second = frame(session, packet(4, 203, 0, b"[]"))
    conn.sendall(second + first)


def nested(session, conn):
    deep = b"[" * 100000 + b"]" * 100000
    session.send_packet(packet(4, 202, 1, gzip.compress(b'{"subscriptions":' + deep + b"}")))
    session.send_packet(packet(4, 203, 1, gzip.compress(deep)))
    conn.shutdown(socket.SHUT_WR)


DRIP_SECONDS = 0.2
HOSTILE = {
    "hostile-stall-mid-frame": stall_mid_frame,
    "hostile-drip": drip,
    "hostile-ping-flood": ping_flood,
    "hostile-four-streams": four_streams,
    "hostile-huge-frame": huge_frame,
    "hostile-gzip-bomb": gzip_bomb,
    "hostile-replayed": replayed,
    "hostile-reordered": reordered,
    "hostile-nested": nested,
}


def record_data(summary, opcode, sub, flag, body):
    payload = gzip.decompress(body) if flag == 1 else body
    summary["data"].append({"sub": sub, "flag": flag, "payload": payload.decode()})


def serve(conn, keypair, scenario, summary):
    summary["client_version"] = struct.unpack("<i", read_exact(conn, 4))[0]
    conn.sendall(struct.pack("<i", 5))
    length = struct.unpack("<I", read_exact(conn, 4))[0]
    frame = read_exact(conn, length)
    _, pairing_length = struct.unpack("<II", frame[:8])
    pairing = frame[8:8 + pairing_length]
    first = frame[8 + pairing_length:]
    if pairing_length:
        n = new_handshake()
        n.initialize(NHandshakePattern(), False, b"", s=keypair)
        code = bytearray()
        n.read_message(pairing, code)
        summary["pairing_code"] = code.decode()
    ik = new_handshake()
    ik.initialize(IKHandshakePattern(), False, b"", s=keypair)
    ik.read_message(first, bytearray())
    summary["client_key"] = ik.rs.data.hex()
    reply = bytearray()
    from_client, to_client = ik.write_message(b"", reply)
    answer = struct.pack("<I", len(reply)) + bytes(reply)
    if scenario == "trickle-handshake":
        trickle(conn, answer)
        return
    if scenario == "hostile-half-handshake":
        conn.sendall(answer[:len(answer) // 2])
        wait_for_hang_up(conn)
        return
    conn.sendall(answer)
    session = Session(conn, to_client, from_client, summary)

    opcode, sub, flag, body = session.read_other_than_pong()
    assert (opcode, sub) == (2, 0)
    uuid.UUID(body[1:1 + body[0]].decode())
    name_at = 1 + body[0]
    summary["device_name"] = body[name_at + 1:name_at + 1 + body[name_at]].decode()
    if scenario == "refuse":
        session.send_packet(packet(2, 1, 0))
        return
    session.send_packet(packet(0, 0, 0))
    session.send_packet(packet(4, 150, 0, b"{}"))  # data before the authorization is skipped
    name = "Fake Grayjay".encode()
    sid = str(uuid.uuid4()).encode()
    session.send_packet(packet(2, 0, 0, bytes([len(sid)]) + sid + bytes([len(name)]) + name))

    if scenario == "authorize":
        # Unsolicited bytes the client never reads: closing over them must not lose what it sent.
        session.send_packet(packet(4, 203, 0, json.dumps(HISTORY).encode()))
        while True:
            opcode, sub, flag, body = session.read_packet()
            if opcode == 4:
                record_data(summary, opcode, sub, flag, body)
        return

    if scenario == "device":
        serve_device(session, summary)
        return
    if scenario == "device-state":
        serve_device(session, summary, STATE_FILE[0])
        return

    opcode, sub, flag, body = session.read_other_than_pong()
    record_data(summary, opcode, sub, flag, body)
    first_package = gzip.compress(package(["https://www.youtube.com/@first"]))
    if scenario == "pull-corrupt":
        session.send_packet(packet(4, 202, 1, first_package))
        ciphertext = bytearray(session.to_client.encrypt_with_ad(b"", packet(4, 203, 0, b"[]")))
        ciphertext[-1] ^= 1
        conn.sendall(struct.pack("<I", len(ciphertext)) + bytes(ciphertext))
        conn.recv(1)  # until the client gives up
        return
    if scenario == "pull-stream":
        session.send_packet(packet(3, 0, 0, struct.pack("<II", 1, 100) + bytes([4, 202, 0]) + b"x" * 10))
        session.send_packet(packet(3, 1, 0, struct.pack("<II", 1, 11) + b"y" * 10))
        conn.recv(1)
        return
    if scenario == "trickle-pull":
        session.send_packet(packet(4, 202, 1, first_package))
        ciphertext = session.to_client.encrypt_with_ad(b"", packet(4, 203, 0, b"[]"))
        trickle(conn, struct.pack("<I", len(ciphertext)) + ciphertext)
        return

    if scenario.startswith("hostile-"):
        HOSTILE[scenario](session, conn)
        wait_for_hang_up(conn)
        return

    assert scenario == "pull"
    session.send_packet(packet(0, 0, 0))
    session.send_packet(packet(7, 0, 0, b"garbage"))
    session.send_packet(packet(2, 9, 0, b"garbage"))
    session.send_packet(packet(3, 5, 0, b"garbage"))
    session.send_packet(packet(4, 99, 0, b"garbage"))
    session.send_packet(packet(4, 202, 0, b"not a package"))
    session.send_packet(packet(4, 202, 1, first_package))
    # Uncompressed and larger than one packet, so it has to travel as a stream.
    second = package(["https://www.youtube.com/channel/UC1", "https://www.youtube.com/@second"], "d" * 70000)
    session.send_stream(41, 4, 202, 0, second)
    session.send_packet(packet(4, 203, 1, gzip.compress(json.dumps(HISTORY).encode())))
    # Both pings answered, the device hangs up; the client reads everything sent before.
    while summary["pongs"] < 2:
        session.read_packet()


STATE_FILE = [None]


def state_packages(path):
    with open(path) as file:
        state = json.load(file)
    subs = [{"channel": channel(url), "creationTime": time} for url, time in state.get("subscriptions", [])]
    subscriptions = json.dumps({"subscriptions": subs, "subscriptionRemovals": state.get("removals", {})})
    if "history_text" in state:
        return subscriptions.encode(), state["history_text"].encode()
    history = json.dumps([item if isinstance(item, dict) else {"video": {"url": item}}
                          for item in state.get("history", [])])
    return subscriptions.encode(), history.encode()


def send_package(session, sub, compressed):
    """One data packet, or a stream when a long history does not fit in one."""
    if len(compressed) <= MAX_PAYLOAD:
        session.send_packet(packet(4, sub, 1, compressed))
    else:
        session.next_stream = getattr(session, "next_stream", 0) + 1
        session.send_stream(session.next_stream, 4, sub, 1, compressed)


def serve_device(session, summary, state_file=None):
    while True:
        opcode, sub, flag, body = session.read_other_than_pong()
        if opcode != 4:
            continue
        record_data(summary, opcode, sub, flag, body)
        if sub == 150:
            if state_file:
                subscriptions, history = state_packages(state_file)
            else:
                subscriptions, history = package(DEVICE_CHANNELS), json.dumps(DEVICE_HISTORY).encode()
            send_package(session, 202, gzip.compress(subscriptions))
            send_package(session, 203, gzip.compress(history))
            # Hang up once the ping is answered: the client has read everything before it.
            pongs = summary["pongs"]
            session.send_packet(packet(0, 0, 0))
            while summary["pongs"] == pongs:
                session.read_packet()
            return


def serve_one(server, keypair, scenario):
    summary = {"pairing_code": None, "device_name": None, "pongs": 0, "data": [], "ended": None}
    conn, _ = server.accept()
    conn.settimeout(60)
    if scenario == "hostile-silent":
        wait_for_hang_up(conn)
        conn.close()
        print(json.dumps(summary), flush=True)
        return
    try:
        serve(conn, keypair, scenario, summary)
        summary["ended"] = "served"
    except EOFError:
        summary["ended"] = "client closed"
    except (ConnectionResetError, BrokenPipeError):
        summary["ended"] = "client reset"
    except Exception as error:  # a decryption failure after a wrong key, for one
        summary["ended"] = type(error).__name__
    conn.close()
    print(json.dumps(summary), flush=True)


def main():
    keypair = X25519DH().generate_keypair(PrivateKey(bytes.fromhex(sys.argv[1])))
    scenario = sys.argv[2]
    if scenario == "hostile-gzip-bomb":
        # Made before the port is printed, so that the client's clock does not run meanwhile.
        BOMB[0] = gzip.compress(b"\0" * (32 * 1024 * 1024), 9)
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    print(server.getsockname()[1], flush=True)
    if scenario == "device":
        while True:
            serve_one(server, keypair, scenario)
    if scenario == "device-state":
        # Until COUNT connections were served, FILE.done appears, or ten minutes pass without one.
        STATE_FILE[0] = sys.argv[3]
        server.settimeout(60)
        served, waited = 0, 0.0
        while served < int(sys.argv[4]) and waited < 600 and not os.path.exists(sys.argv[3] + ".done"):
            if select.select([server], [], [], 0.1)[0]:
                serve_one(server, keypair, scenario)
                served, waited = served + 1, 0.0
            else:
                waited += 0.1
        return
    if scenario == "hostile-never-accept":
        # Connections wait in the backlog; the script ends once its reader has gone.
        try:
            for _ in range(300):
                time.sleep(0.1)
                print(flush=True)
        except BrokenPipeError:
            pass
        return
    server.settimeout(20)
    serve_one(server, keypair, scenario)


if __name__ == "__main__":
    main()
