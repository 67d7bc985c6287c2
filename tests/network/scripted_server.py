#!/usr/bin/env python3
"""A one-connection HTTP server that plays a scripted reply.

Usage: scripted_server.py REQUEST_OUT REPLY_FILE [PIECE]
Listens on a free loopback port and prints it, takes one connection, reads
the request up to its empty line and stores its bytes in REQUEST_OUT, then
sends the bytes of REPLY_FILE in pieces of PIECE bytes (all at once without
one), each sent only once the client has had time to take the one before,
and closes the connection.
"""
import socket
import sys
import time


def main():
    request_out, reply_file = sys.argv[1], sys.argv[2]
    piece = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    with open(reply_file, "rb") as f:
        reply = f.read()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print(server.getsockname()[1], flush=True)
    server.settimeout(120)
    conn, _ = server.accept()
    conn.settimeout(120)
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    request = b""
    while b"\r\n\r\n" not in request:
        data = conn.recv(65536)
        if not data:
            break
        request += data
    with open(request_out, "wb") as f:
        f.write(request)
    if piece <= 0:
        piece = max(1, len(reply))
    for start in range(0, len(reply), piece):
        conn.sendall(reply[start:start + piece])
        # Pieces arrive as separate deliveries.
        time.sleep(0.05)
    conn.shutdown(socket.SHUT_WR)
    # Waits for the client's close so that nothing it sent is refused.
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass
    conn.close()


if __name__ == "__main__":
    main()
