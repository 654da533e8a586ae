#!/usr/bin/env python3
"""A stand-in for calmora-ui whose pages never run: it reports every window the core asks for as
made, and closes a window only when the core closes it, never by itself, as a window server whose
pages are blank (out of descriptors, a web process that cannot start) would.

The core starts it as it starts calmora-ui (the socket on the descriptor named by --socket-fd).
Every window made and closed is appended, one line each ("created LABEL", "closed LABEL"), to the
file named by $CALMORA_WINDOW_LOG. It ends when the core closes the connection or says quit.
"""
import os
import socket
import sys

# The framing is the pausing stand-in's; this file is linked (not copied) beside the core.
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from pausing_window_server import frames, send  # noqa: E402


def main():
    fd = next(int(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith("--socket-fd="))
    sock = socket.socket(fileno=fd)
    log_path = os.environ.get("CALMORA_WINDOW_LOG")
    labels = {}
    # No monitors to tell of: break windows take the default placement.
    send(sock, {"type": "displays", "monitors": []})

    def note(line):
        if log_path:
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(line + "\n")

    try:
        for message in frames(sock):
            kind = message["type"]
            if kind == "create_window":
                labels[message["window_id"]] = message["label"]
                send(sock, {"type": "window_created", "window_id": message["window_id"]})
                note("created " + message["label"])
            elif kind == "close_window" and message["window_id"] in labels:
                note("closed " + labels.pop(message["window_id"]))
                send(sock, {"type": "window_destroyed", "window_id": message["window_id"]})
            elif kind == "quit":
                return 0
    except (ConnectionResetError, BrokenPipeError):
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
