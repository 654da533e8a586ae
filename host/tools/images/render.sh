#!/usr/bin/env bash
# Renders the logo sources in this folder into the committed image files:
#   page/public/Calmora.png            1024 x 1024, the page's logo
#   icons/32x32.png                    the window icon (drawn from the 32-pixel source)
#   icons/128x128.png, 128x128@2x.png  packaging icons
#   icons/icon.ico                     16, 32, 48 and 256 pixels
#   icons/icon.icns                    128, 256, 512 and 1024 pixels
# The build does not run this; run it after changing an SVG and commit the results.
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert and python3.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
large_source="$here/calmora-logo.svg"
small_source="$here/calmora-logo-small.svg"

for tool in rsvg-convert convert python3; do
  command -v "$tool" >/dev/null || { echo "render.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fails unless the file is a PNG of the given size with 8-bit RGBA pixels (colour type 6),
# which is what the window icon and the page's logo are promised to be.
check_rgba_png() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
path, size = sys.argv[1], int(sys.argv[2])
data = open(path, "rb").read(33)
if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
    sys.exit(f"{path}: not a PNG file")
width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
if (width, height, depth, colour_type) != (size, size, 8, 6):
    sys.exit(f"{path}: {width}x{height}, depth {depth}, colour type {colour_type}; "
             f"wanted {size}x{size} 8-bit RGBA")
PY
}

render() { # source size output
  rsvg-convert --width "$2" --height "$2" --format png --output "$3" "$1"
  check_rgba_png "$3" "$2"
}

# Up to 32 pixels the grid-fitted source reads better; from 48 on the detailed one does.
render "$small_source" 16 "$work/16.png"
render "$small_source" 32 "$work/32.png"
for size in 48 128 256 512 1024; do
  render "$large_source" "$size" "$work/$size.png"
done

mkdir -p "$root/page/public" "$root/icons"
cp "$work/1024.png" "$root/page/public/Calmora.png"
cp "$work/32.png" "$root/icons/32x32.png"
cp "$work/128.png" "$root/icons/128x128.png"
cp "$work/256.png" "$root/icons/128x128@2x.png"
convert "$work/16.png" "$work/32.png" "$work/48.png" "$work/256.png" "$root/icons/icon.ico"
python3 "$here/pack_icns.py" "$root/icons/icon.icns" \
  128="$work/128.png" 256="$work/256.png" 512="$work/512.png" 1024="$work/1024.png"

echo "render.sh: wrote page/public/Calmora.png and icons/{32x32.png,128x128.png,128x128@2x.png,icon.ico,icon.icns}"
