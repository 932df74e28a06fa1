#!/usr/bin/env python3
"""A scripted lobby for the responsiveness runs: answers every endpoint the
client uses, on 127.0.0.1 and a free port, and logs each request path with
its time, one per line.

  lobby.py --port-file FILE --log FILE --title TEXT --list MODE
           [--hosts N] [--silent-hosts N] [--keepalive-delay-ms MS]

--list empty   send_list.php answers an empty list
--list hosts   N records, every other one a silent 10.78.0.x host
--list stall   send_list.php is read and never answered, until the client
               gives up and closes the connection
"""
import argparse
import os
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

options = None
log_lock = threading.Lock()


def game_list(answering, silent):
    records = []
    for i in range(max(answering, silent)):
        if i < answering:
            records.append("127.0.0.%d %d 1 0 Answering host %d<BR>" % (i + 1, 100 + i, i + 1))
        if i < silent:
            records.append("10.78.0.%d %d 1 0 Silent host %d<BR>" % (i + 1, 200 + i, i + 1))
    return "".join(records)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, text):
        body = text.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?")[0].rsplit("/", 1)[-1]
        with log_lock, open(options.log, "a") as log:
            log.write("%.3f %s\n" % (time.monotonic(), path))
        if path == "ip.php":
            self.reply("127.0.0.1")
        elif path == "version.php":
            self.reply(options.title)
        elif path == "send_list.php":
            if options.list == "stall":
                # Hold the connection: wait for the client to close it.
                self.connection.settimeout(None)
                try:
                    while self.connection.recv(4096):
                        pass
                except OSError:
                    pass
                self.close_connection = True
                return
            if options.list == "hosts":
                silent = options.silent_hosts
                self.reply(game_list(options.hosts - silent, silent))
            else:
                self.reply("")
        elif path == "add_game.php":
            self.reply("7 0123456789abcdef0123456789abcdef")
        elif path == "refresh_game.php":
            # A lobby across the internet: the keep-alive takes a round trip.
            time.sleep(options.keepalive_delay_ms / 1000.0)
            self.reply("OK")
        else:
            self.reply("OK")


def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--title", required=True)
    parser.add_argument("--list", choices=["empty", "hosts", "stall"], default="empty")
    parser.add_argument("--hosts", type=int, default=40)
    parser.add_argument("--silent-hosts", type=int, default=20)
    parser.add_argument("--keepalive-delay-ms", type=int, default=300)
    options = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    with open(options.port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(options.port_file + ".part", options.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
