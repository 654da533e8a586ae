#!/usr/bin/env python3
"""Drives calmora-ui by hand, the way the core does: a socket pair, framed JSON messages.

    DISPLAY=:57 python3 drive_window_server.py BUILD/calmora-ui [--url /] [--seconds 5]
        [--fullscreen MONITOR] [--screenshot FILE]

Prints every message the window server sends, answers page calls ("greet" with a greeting,
anything else with an error), emits one event to every window after the first call, and quits.
"""
import argparse
import json
import os
import socket
import struct
import subprocess
import sys
import time


def send(sock, message):
    """Sends one message; False when the window server has already closed its end."""
    body = json.dumps(message).encode()
    try:
        sock.sendall(struct.pack(">I", len(body)) + body)
    except (BrokenPipeError, ConnectionResetError):
        return False
    return True


def receive(sock, buffer, timeout):
    sock.settimeout(timeout)
    try:
        chunk = sock.recv(65536)
    except socket.timeout:
        return buffer, [], True
    if not chunk:
        return buffer, [], False
    buffer += chunk
    messages = []
    while len(buffer) >= 4:
        (length,) = struct.unpack(">I", buffer[:4])
        if len(buffer) < 4 + length:
            break
        messages.append(json.loads(buffer[4 : 4 + length]))
        buffer = buffer[4 + length :]
    return buffer, messages, True


def window_options(url, fullscreen_monitor):
    return {
        "url": url, "title": "Calmora", "width": 640, "height": 480, "visible": True, "focused": True,
        "fullscreen": bool(fullscreen_monitor), "always_on_top": bool(fullscreen_monitor),
        "closable": not fullscreen_monitor, "decorations": True, "resizable": True, "transparent": False,
        "skip_taskbar": False, "shadow": True, "monitor": fullscreen_monitor or "",
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("--url", default="/")
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--fullscreen", default="")
    parser.add_argument("--screenshot", default="")
    args = parser.parse_args()

    started = time.monotonic()
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
    process = subprocess.Popen([args.server, f"--socket-fd={theirs.fileno()}"], pass_fds=[theirs.fileno()])
    theirs.close()

    alive = send(ours, {"type": "create_window", "window_id": 1, "label": "main",
                        "options": window_options(args.url, args.fullscreen)})
    buffer = b""
    deadline = time.monotonic() + args.seconds
    emitted = False
    while alive and time.monotonic() < deadline:
        buffer, messages, alive = receive(ours, buffer, 0.2)
        for message in messages:
            print(f"{time.monotonic() - started:6.2f} <-", json.dumps(message), flush=True)
            if message["type"] == "page_call":
                if message["op"] == "greet":
                    reply = {"ok": True, "value": f"Hello, {message['args'].get('name')}!"}
                else:
                    reply = {"ok": False, "error": f"unknown operation {message['op']}"}
                alive = send(ours, {"type": "reply_call", "call_id": message["call_id"], **reply})
                # The page is loaded once it calls: now it can hear events.
                if alive and not emitted:
                    alive = send(ours, {"type": "emit_event", "event": "settings-changed",
                                        "payload": {"text": "\u2028\");alert(1);//", "n": 1}})
                    emitted = True
                    print("-> emit_event", flush=True)
    if args.screenshot:
        subprocess.run(["import", "-window", "root", args.screenshot], check=False)
    # The server may have gone already: then there is nothing to tell it and nothing to read.
    alive = alive and send(ours, {"type": "quit"})
    deadline = time.monotonic() + 10
    while alive and time.monotonic() < deadline:
        buffer, messages, alive = receive(ours, buffer, 0.5)
        for message in messages:
            print(f"{time.monotonic() - started:6.2f} <-", json.dumps(message), flush=True)
    ours.close()
    try:
        status = process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        status = f"{process.wait()} (killed: it did not end after the quit)"
    print("exit status", status, flush=True)


if __name__ == "__main__":
    sys.exit(main())
