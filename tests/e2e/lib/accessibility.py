"""axe-core, the accessibility engine, run inside a page of the real app through WebDriver.

    from accessibility import Audit
    audit = Audit("page/node_modules/axe-core/axe.min.js")   # attaches a WebDriver session
    audit.page.switch_to_label("main")
    audit.scan("the dashboard")                               # prints ok / not ok with each violation
    sys.exit(audit.finish())                                  # 1 when any scan found violations

The rules are axe's WCAG 2.0 and 2.1 A and AA rules and its best practices. The engine is put
into each document once, the first time a scan runs there.
"""

import sys
import time

from webdriver import Session

RULE_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "best-practice"]

_RUN = """
const options = {runOnly: {type: 'tag', values: arguments[0]}, resultTypes: ['violations']};
return window.axe.run(document, options).then((result) => result.violations.map((violation) => ({
  id: violation.id,
  impact: violation.impact,
  help: violation.help,
  nodes: violation.nodes.map((node) => node.target.join(' ') + ': ' + (node.failureSummary || '').replace(/\\s+/g, ' ')),
})));
"""


class Audit:
    def __init__(self, axe_path, page=None):
        with open(axe_path, encoding="utf-8") as source:
            self._axe = source.read()
        self.page = page or Session.attach(timeout=30)
        self.failures = 0

    def violations(self):
        if not self.page.execute("return typeof window.axe === 'object'"):
            self.page.execute(self._axe + "\nreturn true;")
        self.settle()
        return self.page.execute(_RUN, RULE_TAGS)

    def settle(self):
        """Waits until no transition or animation of the page runs: axe reads the colours as they are
        drawn at that moment, and a colour halfway through a transition is neither state's."""
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and self.page.execute(
                "return document.getAnimations().some((animation) => animation.playState === 'running')"):
            time.sleep(0.05)

    def scan(self, description):
        found = self.violations()
        print(("ok - " if not found else "not ok - ") + f"axe finds no violation on {description}", flush=True)
        for violation in found:
            print(f"#   {violation['id']} ({violation['impact']}): {violation['help']}", flush=True)
            for node in violation["nodes"][:5]:
                print(f"#     {node}", flush=True)
        self.failures += 1 if found else 0
        return found

    def finish(self):
        return 1 if self.failures else 0
