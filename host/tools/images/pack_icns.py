#!/usr/bin/env python3
"""Packs square PNG renderings of the logo into an Apple icon container (.icns).

Usage: pack_icns.py OUTPUT 128=a.png 256=b.png 512=c.png 1024=d.png

The container is the four bytes 'icns', the total length as a 32-bit big-endian number, then one
chunk per image: a four-byte type, the chunk's length (header included) as a 32-bit big-endian
number, and the PNG bytes unchanged.
"""

import struct
import sys

CHUNK_TYPE_BY_SIZE = {128: b"ic07", 256: b"ic08", 512: b"ic09", 1024: b"ic10"}
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_dimensions(data: bytes) -> tuple[int, int]:
    # The first chunk of every PNG is IHDR, whose first eight bytes are width and height.
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise ValueError("not a PNG file")
    return struct.unpack(">II", data[16:24])


def pack(images: dict[int, bytes]) -> bytes:
    chunks = []
    for size in sorted(images):
        data = images[size]
        if png_dimensions(data) != (size, size):
            raise ValueError(f"the image given for {size} is {png_dimensions(data)}")
        chunks.append(CHUNK_TYPE_BY_SIZE[size] + struct.pack(">I", 8 + len(data)) + data)
    body = b"".join(chunks)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main(arguments: list[str]) -> int:
    if len(arguments) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    images = {}
    for argument in arguments[1:]:
        size_text, _, path = argument.partition("=")
        size = int(size_text)
        if size not in CHUNK_TYPE_BY_SIZE or not path:
            print(f"pack_icns.py: unsupported entry '{argument}'", file=sys.stderr)
            return 2
        with open(path, "rb") as file:
            images[size] = file.read()
    try:
        container = pack(images)
    except ValueError as error:
        print(f"pack_icns.py: {error}", file=sys.stderr)
        return 1
    with open(arguments[0], "wb") as file:
        file.write(container)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
