#!/usr/bin/env python3
"""A one-connection XML stream peer that plays a script.

Usage: xmpp_peer.py SCRIPT LOG
Listens on a free loopback port and prints it, takes one connection and runs
the script, one step a line:
  expect TEXT   waits until TEXT has arrived after the last match
  send TEXT     writes TEXT (UTF-8) in one piece
  end           waits for the client to close the connection
Every write the peer receives is logged to LOG as one line of its own
(decoded as UTF-8), so a test sees how the client wrote; a character whose
bytes a read split goes with the line of the read that completed it.
Exits 0 when every step was met, 1 otherwise.
"""
import codecs
import socket
import sys


def main():
    script_path, log_path = sys.argv[1], sys.argv[2]
    with open(script_path, encoding="utf-8") as f:
        steps = [line.rstrip("\n").split(" ", 1) for line in f if line.strip()]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print(server.getsockname()[1], flush=True)
    server.settimeout(60)
    conn, _ = server.accept()
    conn.settimeout(60)
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    received = b""
    writes = []
    status = 0

    def take():
        data = conn.recv(65536)
        if data:
            writes.append(data)
        return data

    try:
        for step in steps:
            op = step[0]
            text = step[1].encode("utf-8") if len(step) > 1 else b""
            if op == "expect":
                while text not in received:
                    data = take()
                    if not data:
                        raise EOFError
                    received += data
                received = received[received.index(text) + len(text):]
            elif op == "send":
                conn.sendall(text)
            elif op == "end":
                while take():
                    pass
    except (EOFError, OSError):
        status = 1
    decoder = codecs.getincrementaldecoder("utf-8")("replace")
    with open(log_path, "w", encoding="utf-8") as f:
        for data in writes:
            f.write(decoder.decode(data) + "\n")
    conn.close()
    sys.exit(status)


if __name__ == "__main__":
    main()
