#!/usr/bin/env python3
"""A framed-message peer that splits its writes.

Usage: framed_peer.py PORT
Connects to the loopback port, sends message 1 without payload and message 2
with 100000 bytes (byte k is k mod 251), both frames cut into uneven writes
(the first only 3 bytes, so a frame header arrives in pieces), then waits
for one frame back and exits 0 when it is message 3 carrying the same
payload, 1 otherwise.
"""
import socket
import struct
import sys
import time

M1, M2, M3 = 0xFB91746A, 0xFB92746A, 0xFB93746A


def frame(message, payload):
    return struct.pack("<5I", M1, message, M2, len(payload), M3) + payload


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        got = conn.recv(n - len(data))
        if not got:
            raise EOFError
        data += got
    return data


def main():
    conn = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=120)
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    payload = bytes(k % 251 for k in range(100000))
    stream = frame(1, b"") + frame(2, payload)
    cuts = [3, 11, 9, 20, 1000, 40000]
    start = 0
    for cut in cuts:
        conn.sendall(stream[start:start + cut])
        start += cut
        time.sleep(0.02)
    conn.sendall(stream[start:])
    header = read_exact(conn, 20)
    m1, message, m2, length, m3 = struct.unpack("<5I", header)
    body = read_exact(conn, length)
    ok = (m1, m2, m3) == (M1, M2, M3) and message == 3 and body == payload
    conn.close()
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
