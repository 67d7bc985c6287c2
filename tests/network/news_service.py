#!/usr/bin/env python3
# A stand-in for the update service on the loopback interface: every GET is
# answered, after a short pause (so that the waiting page can be seen), with
# the version and news reply the program reads. Writes its port to the file
# named by the first argument once it listens; ends when killed.
import http.server
import sys
import time

BODY = (b"Results:[UPTODATE:No,LATESTVER:4.5%%]News:["
        b"{URL=https://example.org/pigmora-news;BACKCOL=RGB-200,30,30;TEXTCOL=GREY-255}Read all about it"
        b"_{BACKCOL=RGB-30,30,200;TEXTCOL=GREY-255}A second item%%]")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        time.sleep(1.5)
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("QKU-type", "news")
        self.send_header("Content-Length", str(len(BODY)))
        self.end_headers()
        self.wfile.write(BODY)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[1] + ".part", "w") as out:
    out.write(str(server.server_address[1]))
import os
os.rename(sys.argv[1] + ".part", sys.argv[1])
server.serve_forever()
