#!/usr/bin/python3
"""Draws the Velmora application icon and writes every icon file under icons/.

The artwork: a rounded square with a deep indigo-to-violet gradient and a white
stylised "V" with rounded strokes. One large master is drawn and scaled down to
each size, so every size is the same picture.

Writes icons/<n>x<n>.png for the Windows icon sizes (16, 24, 32, 48, 64, 256)
and 128 and 512, icons/128x128@2x.png (256 pixels), icons/icon.ico (the six
Windows sizes, each stored as a 32-bit PNG, smallest first; the build packs
the same .ico again from these PNGs) and icons/icon.icns.

Needs Debian's python3-pil, icoutils (icotool) and icnsutils (png2icns).
Usage: scripts/make-icons.py [output folder, default icons/ of the repo]
"""

import pathlib
import subprocess
import sys

from PIL import Image, ImageDraw

MASTER = 2048
WINDOWS_SIZES = (16, 24, 32, 48, 64, 256)
OTHER_SIZES = (128, 512)
ICNS_SIZES = (16, 32, 48, 128, 256, 512)

TOP_COLOUR = (67, 56, 202)      # indigo
BOTTOM_COLOUR = (124, 58, 237)  # violet
MARK_COLOUR = (255, 255, 255)


def draw_master():
    size = MASTER
    margin = size // 32
    radius = size * 22 // 100

    gradient = Image.linear_gradient("L").resize((size, size))
    background = Image.composite(
        Image.new("RGB", (size, size), BOTTOM_COLOUR),
        Image.new("RGB", (size, size), TOP_COLOUR),
        gradient,
    )
    shape = Image.new("L", (size, size), 0)
    ImageDraw.Draw(shape).rounded_rectangle(
        (margin, margin, size - 1 - margin, size - 1 - margin), radius=radius, fill=255)

    icon = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    icon.paste(background, (0, 0), shape)

    # The "V": two strokes with round caps meeting at the bottom.
    stroke = size * 13 // 100
    left = (size * 30 // 100, size * 29 // 100)
    bottom = (size // 2, size * 72 // 100)
    right = (size * 70 // 100, size * 29 // 100)
    mark = ImageDraw.Draw(icon)
    mark.line((left, bottom, right), fill=MARK_COLOUR, width=stroke, joint="curve")
    for x, y in (left, bottom, right):
        half = stroke // 2
        mark.ellipse((x - half, y - half, x + half, y + half), fill=MARK_COLOUR)
    return icon


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "icons"
    out.mkdir(parents=True, exist_ok=True)
    master = draw_master()

    def png(size, name=None):
        path = out / (name or f"{size}x{size}.png")
        master.resize((size, size), Image.LANCZOS).save(path, optimize=True)
        return path

    for size in sorted(set(WINDOWS_SIZES + OTHER_SIZES)):
        png(size)
    png(256, "128x128@2x.png")

    windows_pngs = [str(out / f"{n}x{n}.png") for n in WINDOWS_SIZES]
    subprocess.run(["icotool", "--create", "--output", str(out / "icon.ico")]
                   + [arg for path in windows_pngs for arg in ("--raw", path)], check=True)
    subprocess.run(["png2icns", str(out / "icon.icns")] + [str(out / f"{n}x{n}.png") for n in ICNS_SIZES],
                   check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
