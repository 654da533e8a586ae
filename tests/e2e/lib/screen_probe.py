#!/usr/bin/python3
"""Reads what the screen shows, for the motion of windows drawn natively.

  screen_probe.py darkest X Y W H SECONDS   the darkest grey level (0-255) of the rectangle,
                                            sampled every 50 ms for SECONDS, one a line
  screen_probe.py dark-run X Y W            how many pixels of row Y from X on, W wide, are dark
"""
import sys
import time

import gi

gi.require_version('Gdk', '3.0')
from gi.repository import Gdk  # noqa: E402


def grab(x, y, width, height):
    pixbuf = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height)
    if pixbuf is None:
        raise SystemExit('the screen cannot be read')
    return pixbuf


def greys(pixbuf):
    data = pixbuf.get_pixels()
    stride, channels = pixbuf.get_rowstride(), pixbuf.get_n_channels()
    for row in range(pixbuf.get_height()):
        for column in range(pixbuf.get_width()):
            at = row * stride + column * channels
            yield (data[at] + data[at + 1] + data[at + 2]) // 3


def main(arguments):
    Gdk.init([])
    if len(arguments) == 6 and arguments[0] == 'darkest':
        x, y, width, height = map(int, arguments[1:5])
        deadline = time.monotonic() + float(arguments[5])
        while time.monotonic() < deadline:
            print(min(greys(grab(x, y, width, height))), flush=True)
            time.sleep(0.05)
        return 0
    if len(arguments) == 4 and arguments[0] == 'dark-run':
        x, y, width = map(int, arguments[1:4])
        print(sum(1 for grey in greys(grab(x, y, width, 1)) if grey < 128))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
