"""Plays the core for calmora-ui, for tests that need to decide exactly what the window server is
told and when: a socket pair, 4-byte big-endian lengths, JSON messages (host/protocol).

    core = FakeCore("build/calmora-ui")
    core.create_window(1, "main", "/")
    core.emit("scheduler-status", {"status": {...}})        # to every window
    core.serve(5, lambda op, args: (False, "not here"))       # answer page calls for 5 s
    core.quit()
"""
import json
import socket
import struct
import subprocess
import threading
import time


def window_options(url, **overrides):
    """The options of a plain decorated window showing `url`; keywords override single options."""
    options = {
        "url": url, "title": "Calmora", "width": 640, "height": 480, "visible": True, "focused": True,
        "placement": "ordinary", "always_on_top": False, "closable": True, "decorations": True, "resizable": True,
        "transparent": False, "skip_taskbar": False, "shadow": True, "monitor": "", "position_unit": "logical",
    }
    options.update(overrides)
    return options


class FakeCore:
    def __init__(self, server, env=None):
        self.socket, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        self.process = subprocess.Popen([server, f"--socket-fd={theirs.fileno()}"], pass_fds=[theirs.fileno()], env=env)
        theirs.close()
        self.buffer = b""
        self.alive = True
        self.received = []
        # `serve` may run on a thread of its own while the test sends events.
        self.send_lock = threading.Lock()

    def send(self, message):
        """Sends one message; False when the window server has already closed its end."""
        body = json.dumps(message).encode()
        with self.send_lock:
            try:
                self.socket.sendall(struct.pack(">I", len(body)) + body)
            except (BrokenPipeError, ConnectionResetError):
                self.alive = False
                return False
        return True

    def receive(self, timeout):
        """The messages that arrive within `timeout` seconds (all that are ready, at least one if
        any comes); also kept in `received`."""
        self.socket.settimeout(timeout)
        try:
            chunk = self.socket.recv(65536)
        except socket.timeout:
            return []
        if not chunk:
            self.alive = False
            return []
        self.buffer += chunk
        messages = []
        while len(self.buffer) >= 4:
            (length,) = struct.unpack(">I", self.buffer[:4])
            if len(self.buffer) < 4 + length:
                break
            messages.append(json.loads(self.buffer[4 : 4 + length]))
            self.buffer = self.buffer[4 + length :]
        self.received.extend(messages)
        return messages

    def create_window(self, window_id, label, url, **options):
        self.send({"type": "create_window", "window_id": window_id, "label": label,
                   "options": window_options(url, **options)})

    def emit(self, event, payload, window_id=None):
        message = {"type": "emit_event", "event": event, "payload": payload}
        if window_id is not None:
            message["window_id"] = window_id
        self.send(message)

    def reply(self, call_id, ok, value_or_error):
        answer = {"value": value_or_error} if ok else {"error": value_or_error}
        self.send({"type": "reply_call", "call_id": call_id, "ok": ok, **answer})

    def serve(self, seconds, answer, on_message=None, stop=None):
        """For `seconds` (or until the threading.Event `stop` is set), answers every page call
        with answer(op, args) -> (ok, value or error text) and hands every message to on_message,
        if given."""
        deadline = time.monotonic() + seconds
        while self.alive and time.monotonic() < deadline and not (stop and stop.is_set()):
            for message in self.receive(0.2):
                if on_message:
                    on_message(message)
                if message["type"] == "page_call":
                    self.reply(message["call_id"], *answer(message["op"], message["args"]))

    def quit(self, timeout=10):
        if self.alive:
            self.send({"type": "quit"})
        while self.alive:
            self.receive(timeout)
        return self.process.wait(timeout=timeout)
