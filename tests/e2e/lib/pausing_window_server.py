#!/usr/bin/env python3
"""A stand-in for calmora-ui that pauses the schedule, as a press of "Pause All" in the main
window would, and then only listens. A paused Calmora writes its store every second.

The core starts it as it starts calmora-ui (the socket on the descriptor named by --socket-fd).
It answers the first window the core makes with the page's "scheduler.pause" call and, once the
core has answered, creates the file named by $CALMORA_PAUSED_MARKER (if set). It ends when the
core closes the connection.
"""
import json
import os
import socket
import struct
import sys


def frames(sock):
    buffer = b""
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            return
        buffer += chunk
        while len(buffer) >= 4:
            (length,) = struct.unpack(">I", buffer[:4])
            if len(buffer) < 4 + length:
                break
            yield json.loads(buffer[4 : 4 + length])
            buffer = buffer[4 + length :]


def send(sock, message):
    body = json.dumps(message).encode()
    sock.sendall(struct.pack(">I", len(body)) + body)


def main():
    fd = next(int(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith("--socket-fd="))
    sock = socket.socket(fileno=fd)
    marker = os.environ.get("CALMORA_PAUSED_MARKER")
    asked = False
    try:
        for message in frames(sock):
            if message["type"] == "create_window" and not asked:
                send(sock, {"type": "page_call", "window_id": message["window_id"], "call_id": 1,
                            "origin": "calmora://app", "op": "scheduler.pause", "args": {}})
                asked = True
            elif message["type"] == "reply_call" and message["call_id"] == 1 and message.get("ok") and marker:
                open(marker, "w").close()
            elif message["type"] == "quit":
                return 0
    except (ConnectionResetError, BrokenPipeError):
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
