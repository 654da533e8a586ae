"""Compares pictures of one output (binary PPM, as `grim -t ppm` writes them).

Usage:
  output_picture.py covered BEFORE AFTER   share of a 16 x 9 grid of points that changed, in percent
  output_picture.py box BEFORE AFTER       bounding box of the changed pixels: "x y width height",
                                           or "none"
  output_picture.py same BEFORE AFTER      exit 0 when no pixel changed
  output_picture.py corners BEFORE AFTER X Y WIDTH HEIGHT
                                           exit 0 when the four corner pixels of that box did not
                                           change (a rounded window that is transparent there)
"""
import sys

# Colour distance below which two pixels count as the same (compression-free, but a clock in a
# bar or a blinking caret may differ by a little).
THRESHOLD = 24


def read_ppm(path):
    with open(path, "rb") as file:
        data = file.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position:position + width * height * 3]


def differs(first, second, width, x, y):
    offset = (y * width + x) * 3
    return sum(abs(first[offset + i] - second[offset + i]) for i in range(3)) > THRESHOLD


def first_change(before_row, after_row, width):
    """The first pixel of the row that differs by more than the threshold, or None."""
    # Equal stretches are skipped by comparing slices, which is fast; pixels are looked at one by
    # one only from the first byte that differs.
    x = 0
    while x < width:
        low, high = x, width
        while low < high:
            middle = (low + high) // 2
            if before_row[x * 3:(middle + 1) * 3] == after_row[x * 3:(middle + 1) * 3]:
                low = middle + 1
            else:
                high = middle
        if low >= width:
            return None
        if differs(before_row, after_row, width, low, 0):
            return low
        x = low + 1
    return None


def last_change(before_row, after_row, width):
    x = width - 1
    while x >= 0:
        low, high = 0, x + 1
        while low < high:
            middle = (low + high) // 2
            if before_row[middle * 3:(x + 1) * 3] == after_row[middle * 3:(x + 1) * 3]:
                high = middle
            else:
                low = middle + 1
        candidate = low - 1
        if candidate < 0:
            return None
        if differs(before_row, after_row, width, candidate, 0):
            return candidate
        x = candidate - 1
    return None


def main():
    command, before_path, after_path = sys.argv[1:4]
    width, height, before = read_ppm(before_path)
    after_width, after_height, after = read_ppm(after_path)
    if (width, height) != (after_width, after_height):
        raise SystemExit("the pictures differ in size")
    if command == "covered":
        points = [(int((i + 0.5) * width / 16), int((j + 0.5) * height / 9)) for i in range(16) for j in range(9)]
        changed = sum(differs(before, after, width, x, y) for x, y in points)
        print(round(100 * changed / len(points)))
    elif command in ("box", "same"):
        left, top, right, bottom = width, height, -1, -1
        stride = width * 3
        for y in range(height):
            row = y * stride
            before_row, after_row = before[row:row + stride], after[row:row + stride]
            if before_row == after_row:
                continue
            first = first_change(before_row, after_row, width)
            if first is None:
                continue
            last = last_change(before_row, after_row, width)
            left, right = min(left, first), max(right, last)
            top, bottom = min(top, y), max(bottom, y)
        if command == "same":
            sys.exit(0 if right < 0 else 1)
        print("none" if right < 0 else f"{left} {top} {right - left + 1} {bottom - top + 1}")
    elif command == "corners":
        x, y, box_width, box_height = (int(value) for value in sys.argv[4:8])
        corners = [(x, y), (x + box_width - 1, y), (x, y + box_height - 1), (x + box_width - 1, y + box_height - 1)]
        sys.exit(1 if any(differs(before, after, width, cx, cy) for cx, cy in corners) else 0)
    else:
        raise SystemExit(f"unknown command {command}")


main()
