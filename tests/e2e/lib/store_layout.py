"""Checks a Calmora store file against its layout and prints its top-level keys.

The layout: one JSON object, two-space indentation, one member or element per line, ": " between
key and value, nested members in ascending key order, {} and [] when empty, no final newline;
numbers as JavaScript's JSON.stringify writes them.
Usage: store_layout.py FILE  (exit code 1 with a message when the layout does not hold)
"""
import decimal
import json
import sys


def js_number(value):
    """A float as JavaScript's JSON.stringify writes it (the store writes numbers that way)."""
    if value == 0:
        return "0"
    sign, digit_tuple, exponent = decimal.Decimal(repr(value)).normalize().as_tuple()
    digits = "".join(map(str, digit_tuple))
    k = len(digits)
    n = exponent + k  # the value is 0.digits x 10^n
    if k <= n <= 21:
        text = digits + "0" * (n - k)
    elif 0 < n <= 21:
        text = digits[:n] + "." + digits[n:]
    elif -6 < n <= 0:
        text = "0." + "0" * -n + digits
    else:
        text = digits[0] + ("." + digits[1:] if k > 1 else "") + ("e+" if n - 1 >= 0 else "e-") + str(abs(n - 1))
    return ("-" if sign else "") + text


def render(value, level=0, top=False):
    pad = "  " * (level + 1)
    end = "  " * level
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = value.items() if top else sorted(value.items(), key=lambda item: item[0].encode())
        inner = ",\n".join(f"{pad}{json.dumps(k, ensure_ascii=False)}: {render(v, level + 1)}" for k, v in items)
        return "{\n" + inner + "\n" + end + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        return "[\n" + ",\n".join(pad + render(v, level + 1) for v in value) + "\n" + end + "]"
    if isinstance(value, float):
        return js_number(value)
    return json.dumps(value, ensure_ascii=False)


text = open(sys.argv[1], encoding="utf-8").read()
data = json.loads(text)  # dicts keep the file's order, so the top level is compared as written
expected = render(data, top=True)
if text != expected:
    print("store file layout differs from the expected layout", file=sys.stderr)
    sys.exit(1)
print(" ".join(data.keys()))
