#!/usr/bin/python3
"""Pictures of a break window at a chosen moment of its countdown, and how two pictures differ.

  break_frames.py capture STORE REMAINING_MS OUT.png
      Waits until the active break in STORE has REMAINING_MS left, then grabs the whole screen
      several times around that moment and keeps the grab whose badge is darkest (the pulse at
      full opacity). Prints the remaining time at that grab and the badge's darkest grey.
  break_frames.py compare A.png B.png OUT_PREFIX
      Prints how A and B differ, over the whole screen and over the content (the box around
      every pixel that is not the window's background in either): the share of pixels where a
      channel differs by more than 8, and the mean absolute difference per channel (0-255).
      Writes OUT_PREFIX-side.png (A | B), OUT_PREFIX-diff.png (the differing pixels in red over a
      faded A) and OUT_PREFIX-side-content.png (the content boxes side by side).

The break's countdown and the pulse are both set by the break's end time, so two windows of the
same break show the same digits and the same opacity at the same remaining time.
"""
import json
import sys
import time

THRESHOLD = 8


def active_break_end(store_path, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with open(store_path, encoding='utf-8') as file:
                session = json.load(file)['calmora_schedule_state_v1'].get('activeBreakSession')
            if session and 'endsAt' in session:
                return int(session['endsAt'])
        except (OSError, ValueError, KeyError):
            pass
        time.sleep(0.1)
    raise SystemExit('no active break in the store')


def to_image(pixbuf):
    from PIL import Image
    mode = 'RGBA' if pixbuf.get_has_alpha() else 'RGB'
    image = Image.frombytes(mode, (pixbuf.get_width(), pixbuf.get_height()), pixbuf.get_pixels(), 'raw', mode,
                            pixbuf.get_rowstride())
    return image.convert('RGB')


def content_box(image, background):
    import numpy
    pixels = numpy.asarray(image, dtype=numpy.int16)
    away = (numpy.abs(pixels - numpy.array(background, dtype=numpy.int16)) > THRESHOLD).any(axis=2)
    rows, columns = numpy.nonzero(away)
    if rows.size == 0:
        return None
    return int(columns.min()), int(rows.min()), int(columns.max()) + 1, int(rows.max()) + 1


def badge_darkness(image):
    """The darkest grey of the icon: the middle of the badge, the topmost thing of the content."""
    import numpy
    background = image.getpixel((8, 8))
    box = content_box(image, background)
    if box is None:
        return 255
    left, top, right, _ = box
    # The badge is 7rem across (a 4rem icon in 1.5rem of padding); the screen's scale is its
    # width in device pixels over the content's, 28rem wide at most: measured, not assumed.
    scale = max(1, round((right - left) / (28 * 16)))
    middle = (left + right) // 2
    icon = image.crop((middle - 32 * scale, top + 24 * scale, middle + 32 * scale, top + 88 * scale))
    return int(numpy.asarray(icon.convert('L')).min())


def capture(store_path, remaining_ms, out_path):
    import gi
    gi.require_version('Gdk', '3.0')
    from gi.repository import Gdk
    Gdk.init([])
    root = Gdk.get_default_root_window()
    width, height = root.get_width(), root.get_height()
    ends_at = active_break_end(store_path)
    target = ends_at / 1000 - remaining_ms / 1000
    if target < time.time():
        raise SystemExit(f'{remaining_ms} ms left has passed already')
    time.sleep(max(0, target - 0.25 - time.time()))
    grabs = []
    while time.time() < target + 0.25:
        started = time.time()
        pixbuf = Gdk.pixbuf_get_from_window(root, 0, 0, width, height)
        grabs.append((started, time.time(), pixbuf))
    frames = [(badge_darkness(to_image(p)), started, ended, p) for started, ended, p in grabs]
    # The darkest badge; of equals, the grab nearest the moment asked for.
    darkness, started, ended, pixbuf = min(frames, key=lambda f: (f[0], abs((f[1] + f[2]) / 2 - target)))
    to_image(pixbuf).save(out_path)
    left_ms = ends_at - (started + ended) / 2 * 1000
    print(f'{out_path}: {left_ms:.0f} ms left (grab {1000 * (ended - started):.0f} ms), '
          f'badge darkest {darkness}, {len(frames)} grabs, darkest of each: {[f[0] for f in frames]}')


def compare(a_path, b_path, prefix):
    import numpy
    from PIL import Image
    a, b = Image.open(a_path).convert('RGB'), Image.open(b_path).convert('RGB')
    if a.size != b.size:
        raise SystemExit(f'sizes differ: {a.size} and {b.size}')

    def figures(x, y):
        pa, pb = numpy.asarray(x, dtype=numpy.int16), numpy.asarray(y, dtype=numpy.int16)
        delta = numpy.abs(pa - pb)
        differing = (delta > THRESHOLD).any(axis=2)
        return differing, float(differing.mean()), float(delta.mean())

    differing, share, mean = figures(a, b)
    print(f'whole screen {a.size[0]}x{a.size[1]}: {100 * share:.3f}% of pixels differ (>{THRESHOLD}), '
          f'mean |diff| {mean:.3f}')
    background = a.getpixel((8, 8))
    boxes = [box for box in (content_box(a, background), content_box(b, background)) if box]
    box = (min(b_[0] for b_ in boxes), min(b_[1] for b_ in boxes), max(b_[2] for b_ in boxes),
           max(b_[3] for b_ in boxes))
    _, share_c, mean_c = figures(a.crop(box), b.crop(box))
    print(f'content box {box[2] - box[0]}x{box[3] - box[1]} at {box[0]},{box[1]}: '
          f'{100 * share_c:.3f}% of pixels differ, mean |diff| {mean_c:.3f}')
    for name, image in (('A', a), ('B', b)):
        print(f'  content of {name}: {content_box(image, background)}')

    side = Image.new('RGB', (a.size[0] * 2, a.size[1]), 'white')
    side.paste(a, (0, 0))
    side.paste(b, (a.size[0], 0))
    side.save(f'{prefix}-side.png')
    faded = numpy.asarray(a, dtype=numpy.float32) * 0.25 + 191
    faded[differing] = (230, 0, 0)
    Image.fromarray(faded.astype(numpy.uint8)).save(f'{prefix}-diff.png')
    width, height = box[2] - box[0], box[3] - box[1]
    crops = Image.new('RGB', (width * 3 + 20, height), (128, 128, 128))
    crops.paste(a.crop(box), (0, 0))
    crops.paste(b.crop(box), (width + 10, 0))
    crops.paste(Image.open(f'{prefix}-diff.png').crop(box), (2 * width + 20, 0))
    crops.save(f'{prefix}-side-content.png')


def main(arguments):
    if len(arguments) == 4 and arguments[0] == 'capture':
        capture(arguments[1], float(arguments[2]), arguments[3])
        return 0
    if len(arguments) == 4 and arguments[0] == 'compare':
        compare(*arguments[1:])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
