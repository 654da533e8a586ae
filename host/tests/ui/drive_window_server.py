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
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tests", "e2e", "lib"))
from fake_core import FakeCore  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("--url", default="/")
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--fullscreen", default="")
    parser.add_argument("--screenshot", default="")
    args = parser.parse_args()

    started = time.monotonic()
    core = FakeCore(args.server)
    fullscreen = args.fullscreen
    core.create_window(1, "main", args.url, placement="fullscreen" if fullscreen else "ordinary",
                       always_on_top=bool(fullscreen),
                       closable=not fullscreen, monitor=fullscreen)
    emitted = False

    def answer(op, call_args):
        if op == "greet":
            return True, f"Hello, {call_args.get('name')}!"
        return False, f"unknown operation {op}"

    def show(message):
        nonlocal emitted
        print(f"{time.monotonic() - started:6.2f} <-", json.dumps(message), flush=True)
        # After the first call, one event with text that must never run as code.
        if message["type"] == "page_call" and not emitted:
            core.emit("settings-changed", {"text": "\u2028\");alert(1);//", "n": 1})
            emitted = True
            print("-> emit_event", flush=True)

    core.serve(args.seconds, answer, show)
    if args.screenshot:
        subprocess.run(["import", "-window", "root", args.screenshot], check=False)
    count = len(core.received)
    status = core.quit()
    for message in core.received[count:]:
        print(f"{time.monotonic() - started:6.2f} <-", json.dumps(message), flush=True)
    print("exit status", status, flush=True)

if __name__ == "__main__":
    sys.exit(main())
