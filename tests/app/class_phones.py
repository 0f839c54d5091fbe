"""Three phones of a class, over WebSocket with Python's own library only: each joins the room,
answers every question it is asked after a moment, and the second drops when question 3 comes
and joins again with its token. Exits 0 once all three have seen the podium.

Usage: class_phones.py HOST PORT ROOM
"""
import base64
import json
import os
import random
import socket
import struct
import sys
import threading
import time

HOST, PORT, ROOM = sys.argv[1], int(sys.argv[2]), sys.argv[3]
TIMEOUT = 150  # seconds a phone waits for the round to end
random.seed(7)


def connect():
    s = socket.create_connection((HOST, PORT), timeout=TIMEOUT)
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall((f"GET /ws HTTP/1.1\r\nHost: {HOST}:{PORT}\r\nUpgrade: websocket\r\n"
               f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
               f"Origin: http://{HOST}:{PORT}\r\n\r\n").encode())
    buf = b""
    while b"\r\n\r\n" not in buf:
        got = s.recv(4096)
        if not got:
            raise RuntimeError("the host closed before the upgrade")
        buf += got
    head, rest = buf.split(b"\r\n\r\n", 1)
    if b" 101 " not in head.split(b"\r\n")[0]:
        raise RuntimeError("no upgrade: " + head.decode(errors="replace"))
    return s, rest


def send(s, obj):
    data = json.dumps(obj).encode()
    mask = os.urandom(4)
    head = bytes([0x81, 0x80 | len(data)])  # our messages are short
    s.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))


def messages(s, buf):
    while True:
        while len(buf) < 2:
            got = s.recv(4096)
            if not got:
                return
            buf += got
        n, at = buf[1] & 0x7F, 2
        if n == 126:
            while len(buf) < 4:
                buf += s.recv(4096)
            n, at = struct.unpack(">H", buf[2:4])[0], 4
        while len(buf) < at + n:
            got = s.recv(4096)
            if not got:
                return
            buf += got
        op, payload, buf = buf[0] & 0xF, buf[at:at + n], buf[at + n:]
        if op == 8:
            return
        if op == 1:
            yield json.loads(payload)


podiums = []


def phone(name, drop_at):
    s, rest = connect()
    send(s, {"type": "join", "room": ROOM, "name": name})
    token = None
    stream = messages(s, rest)
    while True:
        m = next(stream, None)
        if m is None:
            print(f"{name}: the host hung up", flush=True)
            return
        if m["type"] == "joined":
            token = m["token"]
        elif m["type"] == "question":
            if m["question"] == drop_at:
                s.close()  # a locked screen, then the page again with its token
                drop_at = None
                s, rest = connect()
                send(s, {"type": "join", "room": ROOM, "token": token})
                stream = messages(s, rest)
                continue
            time.sleep(random.uniform(0.1, 0.6))
            send(s, {"type": "answer", "question": m["question"], "key": random.randint(1, 5)})
        elif m["type"] == "podium":
            podiums.append((name, m["place"], m["total"]))
            return


phones = [threading.Thread(target=phone, args=a)
          for a in (("Ana", None), ("=SUM(A1)", 3), ('Bo "B"', None))]
for t in phones:
    t.start()
for t in phones:
    t.join()
print("podium:", sorted(podiums, key=lambda p: p[1]), flush=True)
sys.exit(0 if len(podiums) == 3 else 1)
