"""A small WebDriver client for the end-to-end tests, on Python's standard library only.

The window server of an automation build (cmake -DCALMORA_AUTOMATION=ON; `make e2e-test` builds
one) opens WebKit's automation target when WEBKIT_INSPECTOR_SERVER=ADDRESS is in its environment.
`e2e_start_webdriver` in session.sh sets that address for calmora (which passes it on to the
calmora-ui it starts) and runs `WebKitWebDriver --target=ADDRESS`; CALMORA_WEBDRIVER_URL then
names the driver. A session starts in the main window (else in any shown window); every window
of the running app is a WebDriver window, and `switch_to_label` picks one by the label the core
gave it ("main", "tray", "break_window_0").

From Python:

    from webdriver import Session, Keys
    page = Session.attach()                      # waits until a window is there
    page.switch_to_label("main")
    page.find_text("Pause All").click()
    page.wait_for(lambda: page.find_css('[data-testid="pause-toggle"]').text == "Resume")
    page.find_name("Close").click()              # by accessible name (what a screen reader says)
    page.find_css("input").send_keys("20" + Keys.ENTER)
    page.execute("return document.title")
    page.screenshot("/tmp/main.png")

From a shell test (after `source lib/session.sh`), the same through `wd COMMAND ...`:

    wd attach                      wd switch main
    wd text CSS                    wd click CSS | wd click-text TEXT | wd click-name NAME | wd click-at X Y
    wd attr CSS NAME               wd keys CSS TEXT-WITH-KEY-NAMES (e.g. "20{Enter}", "{Escape}")
    wd press KEY-NAMES (keys together on the focused element, e.g. "{Control}r")
    wd type KEY-NAMES (keys one after another on the focused element, e.g. "Eu{Enter}")
    wd exec SCRIPT [ARG...]        wd wait-text CSS TEXT [SECONDS]
    wd labels                      wd screenshot PATH

`wd attach` keeps the session id in $CALMORA_WEBDRIVER_SESSION_FILE; the other commands use it.
A session ends with the window server process or the pages' web process: attach again then.
A command that fails prints the WebDriver error and exits with 1.
"""

import base64
import json
import os
import re
import sys
import time
import urllib.error
import urllib.request

ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


class Keys:
    """WebDriver's code points for keys that have no character of their own."""

    NULL = "\ue000"
    BACKSPACE = "\ue003"
    TAB = "\ue004"
    ENTER = "\ue007"
    SHIFT = "\ue008"
    CONTROL = "\ue009"
    ALT = "\ue00a"
    ESCAPE = "\ue00c"
    SPACE = "\ue00d"
    END = "\ue010"
    HOME = "\ue011"
    LEFT = "\ue012"
    UP = "\ue013"
    RIGHT = "\ue014"
    DOWN = "\ue015"
    DELETE = "\ue017"
    F5 = "\ue035"

    @classmethod
    def expand(cls, text):
        """Replaces {Name} (Enter, Escape, Tab, ...) in `text` by the key's code point."""
        names = {name.lower(): value for name, value in vars(cls).items() if isinstance(value, str) and name.isupper()}

        def key(match):
            name = match.group(1).lower()
            if name not in names:
                raise ValueError(f"unknown key {{{match.group(1)}}}")
            return names[name]

        return re.sub(r"\{(\w+)\}", key, text)


class WebDriverError(Exception):
    def __init__(self, error, message):
        super().__init__(f"{error}: {message}")
        self.error = error
        self.message = message


def _request(method, url, body=None, timeout=60):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(url, data=data, method=method,
                                     headers={"Content-Type": "application/json; charset=utf-8"})
    try:
        with urllib.request.urlopen(request, timeout=timeout) as response:
            answer = json.loads(response.read() or b"{}")
    except urllib.error.HTTPError as failure:
        try:
            value = json.loads(failure.read()).get("value", {})
        except ValueError:
            value = {}
        raise WebDriverError(value.get("error", f"HTTP {failure.code}"), value.get("message", "")) from None
    return answer.get("value")


class Element:
    def __init__(self, session, element_id):
        self.session = session
        self.id = element_id

    def _call(self, method, what, body=None):
        return self.session.request(method, f"/element/{self.id}/{what}", body)

    def click(self):
        self._call("POST", "click", {})

    def send_keys(self, text):
        """Types `text` into the element; Keys.ENTER, Keys.ESCAPE and the like press those keys."""
        self._call("POST", "value", {"text": text})

    def clear(self):
        self._call("POST", "clear", {})

    @property
    def text(self):
        return self._call("GET", "text")

    def attribute(self, name):
        return self._call("GET", f"attribute/{name}")

    def dom_property(self, name):
        return self._call("GET", f"property/{name}")

    @property
    def label(self):
        """The accessible name, as assistive technology reads it."""
        return self._call("GET", "computedlabel")

    @property
    def role(self):
        return self._call("GET", "computedrole")

    @property
    def displayed(self):
        return self._call("GET", "displayed")

    def find_css(self, selector):
        return self.session._element(self._call("POST", "element", {"using": "css selector", "value": selector}))

    def screenshot(self, path):
        with open(path, "wb") as out:
            out.write(base64.b64decode(self._call("GET", "screenshot")))


class Session:
    def __init__(self, driver_url, session_id):
        self.driver_url = driver_url.rstrip("/")
        self.id = session_id

    @classmethod
    def attach(cls, driver_url=None, timeout=30):
        """Starts a session against the running app, waiting up to `timeout` seconds for the
        driver and for a window of the window server to attach to."""
        driver_url = (driver_url or os.environ["CALMORA_WEBDRIVER_URL"]).rstrip("/")
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = _request("POST", driver_url + "/session", {"capabilities": {"alwaysMatch": {}}})
                return cls(driver_url, value["sessionId"])
            except (WebDriverError, OSError) as failure:
                if time.monotonic() > deadline:
                    raise WebDriverError("attach failed", f"{failure} (is calmora-ui an automation build, "
                                         "cmake -DCALMORA_AUTOMATION=ON?)") from None
                time.sleep(0.5)

    def request(self, method, path, body=None):
        return _request(method, f"{self.driver_url}/session/{self.id}{path}", body)

    def _element(self, value):
        return Element(self, value[ELEMENT_KEY])

    def close(self):
        """Ends the session. WebDriver then closes every window it knows, which the core hears as
        a close request: most tests simply end the app instead."""
        _request("DELETE", f"{self.driver_url}/session/{self.id}")

    # Finding elements. Each raises WebDriverError("no such element", ...) when nothing matches.

    def find_css(self, selector):
        return self._element(self.request("POST", "/element", {"using": "css selector", "value": selector}))

    def find_all_css(self, selector):
        return [self._element(v) for v in self.request("POST", "/elements", {"using": "css selector", "value": selector})]

    def find_text(self, text):
        """The innermost element whose whole visible text is `text` (spaces trimmed)."""
        literal = _xpath_literal(text)
        xpath = f"//*[normalize-space(.)={literal} and not(.//*[normalize-space(.)={literal}])]"
        return self._element(self.request("POST", "/element", {"using": "xpath", "value": xpath}))

    def find_name(self, name, selector="button, a, input, select, textarea, [role], [aria-label], [title], h1, h2, h3, img"):
        """The first element among `selector` whose accessible name is `name`."""
        for element in self.find_all_css(selector):
            if element.label == name:
                return element
        raise WebDriverError("no such element", f"nothing is named {name!r}")

    def wait_for(self, condition, timeout=10, interval=0.2):
        """Calls `condition` until it returns a true value (returned) or `timeout` seconds pass;
        WebDriver errors meanwhile count as "not yet"."""
        deadline = time.monotonic() + timeout
        last_error = None
        while True:
            try:
                result = condition()
                if result:
                    return result
            except WebDriverError as failure:
                last_error = failure
            if time.monotonic() > deadline:
                raise WebDriverError("timeout", f"condition not met in {timeout} s (last error: {last_error})")
            time.sleep(interval)

    # Scripts, keys, windows, pictures.

    def execute(self, script, *args):
        """Runs `script` as a function body in the page; its `return` value comes back."""
        return self.request("POST", "/execute/sync", {"script": script, "args": list(args)})

    def press(self, *keys):
        """Presses `keys` together on the focused element (e.g. Keys.CONTROL, "r"), then lets go
        in reverse order."""
        downs = [{"type": "keyDown", "value": key} for key in keys]
        ups = [{"type": "keyUp", "value": key} for key in reversed(keys)]
        self.request("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": downs + ups}]})

    def type_keys(self, *keys):
        """Presses and releases each of `keys` in turn on whatever has the focus, as a user typing
        them; a key is a character or one of Keys ("Eu" types two letters)."""
        actions = []
        for key in "".join(keys):
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        self.request("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def focused(self):
        """What has the focus: its tag, role, accessible name as the page names it (aria-label,
        its label or its text) and its text."""
        return self.execute(
            "const e = document.activeElement; if (!e || e === document.body) return null;"
            "const label = e.getAttribute('aria-label') ?? e.labels?.[0]?.textContent ?? e.getAttribute('title');"
            "return {tag: e.tagName.toLowerCase(), role: e.getAttribute('role'),"
            " name: (label ?? e.textContent).trim(), text: e.textContent.trim()}")

    def click_at(self, x, y):
        """A pointer click at (x, y) in the viewport, on whatever is drawn there: a place beside
        a dialog's panel, for one."""
        moves = [{"type": "pointerMove", "origin": "viewport", "x": int(x), "y": int(y)},
                 {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self.request("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse",
                                                       "parameters": {"pointerType": "mouse"}, "actions": moves}]})

    def window_handles(self):
        return self.request("GET", "/window/handles")

    def switch_to(self, handle):
        self.request("POST", "/window", {"handle": handle})

    def label(self):
        """The core's label of the current window."""
        return self.execute("return window.__CALMORA_WINDOW_LABEL__ ?? null")

    def labels(self):
        """Every window's label by handle (the current window stays current)."""
        current = self.request("GET", "/window")
        found = {}
        for handle in self.window_handles():
            self.switch_to(handle)
            found[handle] = self.label()
        self.switch_to(current)
        return found

    def switch_to_label(self, label, timeout=10):
        """Makes the window with the core's label `label` current, waiting for it to appear."""

        def find():
            for handle in self.window_handles():
                self.switch_to(handle)
                if self.label() == label:
                    return handle
            return None

        return self.wait_for(find, timeout)

    @property
    def title(self):
        return self.request("GET", "/title")

    @property
    def url(self):
        return self.request("GET", "/url")

    def screenshot(self, path):
        # WebKit's driver takes the picture after the page's next drawing. A page drawn in
        # software that shows nothing changing (a paused countdown) never draws again, so the page
        # is asked to draw: a change of the root's opacity too small to see, a few times over.
        self.execute(
            "let left = 10;"
            "const nudge = setInterval(() => {"
            "  const root = document.documentElement.style;"
            "  root.opacity = root.opacity === '' ? '0.9999' : '';"
            "  if (--left === 0) { root.opacity = ''; clearInterval(nudge); }"
            "}, 100);"
        )
        with open(path, "wb") as out:
            out.write(base64.b64decode(self.request("GET", "/screenshot")))


def _xpath_literal(text):
    if '"' not in text:
        return f'"{text}"'
    if "'" not in text:
        return f"'{text}'"
    return "concat(" + ", '\"', ".join(f'"{part}"' for part in text.split('"')) + ")"


# Command line for shell tests.

def _session_file():
    return os.environ.get("CALMORA_WEBDRIVER_SESSION_FILE") or os.path.join(os.environ.get("E2E_TMP", "/tmp"), "webdriver-session")


def _saved_session():
    with open(_session_file()) as saved:
        return Session(os.environ["CALMORA_WEBDRIVER_URL"], saved.read().strip())


def _main(argv):
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    command, args = argv[0], argv[1:]
    if command == "attach":
        session = Session.attach(timeout=float(args[0]) if args else 30)
        with open(_session_file(), "w") as saved:
            saved.write(session.id)
        return 0
    page = _saved_session()
    output = None
    if command == "switch":
        page.switch_to_label(args[0])
    elif command == "labels":
        output = "\n".join(label or "?" for label in page.labels().values())
    elif command == "text":
        output = page.find_css(args[0]).text
    elif command == "attr":
        output = page.find_css(args[0]).attribute(args[1])
    elif command == "click":
        page.find_css(args[0]).click()
    elif command == "click-text":
        page.find_text(args[0]).click()
    elif command == "click-name":
        page.find_name(args[0]).click()
    elif command == "click-at":
        page.click_at(float(args[0]), float(args[1]))
    elif command == "keys":
        page.find_css(args[0]).send_keys(Keys.expand(args[1]))
    elif command == "press":
        page.press(*Keys.expand(args[0]))
    elif command == "type":
        page.type_keys(*Keys.expand(args[0]))
    elif command == "exec":
        result = page.execute(args[0], *args[1:])
        output = result if isinstance(result, str) else json.dumps(result)
    elif command == "wait-text":
        timeout = float(args[2]) if len(args) > 2 else 10
        page.wait_for(lambda: page.find_css(args[0]).text == args[1], timeout)
    elif command == "screenshot":
        page.screenshot(args[0])
    else:
        print(f"unknown command {command}", file=sys.stderr)
        return 2
    if output is not None:
        print(output)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(_main(sys.argv[1:]))
    except WebDriverError as failure:
        print(f"webdriver: {failure}", file=sys.stderr)
        sys.exit(1)
