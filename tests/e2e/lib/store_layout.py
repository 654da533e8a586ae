"""Checks a Calmora store file against its layout and prints its top-level keys.

The layout: one JSON object, two-space indentation, one member or element per line, ": " between
key and value, nested members in ascending key order, {} and [] when empty, no final newline.
Usage: store_layout.py FILE  (exit code 1 with a message when the layout does not hold)
"""
import json
import sys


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
    return json.dumps(value, ensure_ascii=False)


text = open(sys.argv[1], encoding="utf-8").read()
data = json.loads(text)  # dicts keep the file's order, so the top level is compared as written
expected = render(data, top=True)
if text != expected:
    print("store file layout differs from the expected layout", file=sys.stderr)
    sys.exit(1)
print(" ".join(data.keys()))
