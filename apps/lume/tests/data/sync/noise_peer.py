#!/usr/bin/python3
"""A Grayjay-style sync responder for tests, built on the dissononce Noise library.

Listens on 127.0.0.1, prints its port, serves one connection and prints a JSON summary of what
it received when the client hangs up. It answers the client's authorization with a ping and
its own authorization, and echoes every data payload back as a History packet (gzip by Python,
split into stream segments when large).
"""
import gzip
import hashlib
import json
import socket
import struct
import sys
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


def packet(opcode, sub, flag, payload):
    return struct.pack("<IBBB", len(payload) + 3, opcode, sub, flag) + payload


def main():
    static_private = bytes.fromhex(sys.argv[1])
    version = int(sys.argv[2])
    keypair = X25519DH().generate_keypair(PrivateKey(static_private))

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(20)
    print(server.getsockname()[1], flush=True)
    conn, _ = server.accept()
    conn.settimeout(20)
    summary = {"pairing_code": None, "device_name": None, "session_id_length": None, "pongs": 0, "data": []}

    summary["client_version"] = struct.unpack("<i", read_exact(conn, 4))[0]
    conn.sendall(struct.pack("<i", version))
    length = struct.unpack("<I", read_exact(conn, 4))[0]
    frame = read_exact(conn, length)
    zero, pairing_length = struct.unpack("<II", frame[:8])
    pairing = frame[8:8 + pairing_length]
    first = frame[8 + pairing_length:]
    summary["zero_word"] = zero
    summary["first_message_length"] = len(first)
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
    conn.sendall(struct.pack("<I", len(reply)) + bytes(reply))

    def send_packet(raw):
        ciphertext = to_client.encrypt_with_ad(b"", raw)
        conn.sendall(struct.pack("<I", len(ciphertext)) + ciphertext)

    stream_id = 7
    streams = {}
    try:
        while True:
            length = struct.unpack("<I", read_exact(conn, 4))[0]
            raw = from_client.decrypt_with_ad(b"", read_exact(conn, length))
            size, opcode, sub, flag = struct.unpack("<IBBB", raw[:7])
            assert size == len(raw) - 4
            body = raw[7:]
            if opcode == 2 and sub == 0:
                summary["session_id_length"] = body[0]
                uuid.UUID(body[1:1 + body[0]].decode())
                name_at = 1 + body[0]
                summary["device_name"] = body[name_at + 1:name_at + 1 + body[name_at]].decode()
                send_packet(packet(0, 0, 0, b""))
                name = "Python peer \u2713".encode()
                session = str(uuid.uuid4()).encode()
                send_packet(packet(2, 0, 0, bytes([len(session)]) + session + bytes([len(name)]) + name))
                continue
            if opcode == 1:
                summary["pongs"] += 1
                continue
            if opcode == 3:
                sid, word = struct.unpack("<II", body[:8])
                if sub == 0:
                    streams[sid] = {"total": word, "header": body[8:11], "bytes": body[11:]}
                    continue
                streams[sid]["bytes"] += body[8:]
                if sub == 1:
                    continue
                stream = streams.pop(sid)
                opcode, sub, flag = stream["header"]
                body = stream["bytes"]
                assert len(body) == stream["total"]
            if opcode != 4:
                continue
            payload = gzip.decompress(body) if flag == 1 else body
            summary["data"].append({"sub": sub, "flag": flag, "length": len(payload),
                                    "sha256": hashlib.sha256(payload).hexdigest()})
            echoed = gzip.compress(payload, compresslevel=6)
            if len(echoed) <= MAX_PAYLOAD:
                send_packet(packet(4, 203, 1, echoed))
                continue
            stream_id += 1
            first_part = MAX_PAYLOAD - 11
            send_packet(packet(3, 0, 0, struct.pack("<II", stream_id, len(echoed)) + bytes([4, 203, 1])
                               + echoed[:first_part]))
            offset = first_part
            while offset < len(echoed):
                part = echoed[offset:offset + MAX_PAYLOAD - 8]
                kind = 2 if offset + len(part) == len(echoed) else 1
                send_packet(packet(3, kind, 0, struct.pack("<II", stream_id, offset) + part))
                offset += len(part)
    except (EOFError, ConnectionResetError):
        pass
    print(json.dumps(summary), flush=True)


if __name__ == "__main__":
    main()
