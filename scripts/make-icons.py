#!/usr/bin/python3
"""Draws the Velmora application icon and writes every icon file under icons/.

The artwork: a rounded square with a deep indigo-to-violet gradient and a white
stylised "V" with rounded strokes. One large master is drawn and scaled down to
each size, so every size is the same picture.

Writes icons/<n>x<n>.png for the Windows icon sizes (16, 24, 32, 48, 64, 256)
and 128 and 512, icons/128x128@2x.png (256 pixels), icons/icon.ico (the six
Windows sizes, each stored as a 32-bit PNG, smallest first; the build packs
the same .ico again from these PNGs) and icons/icon.icns.

With --setup-pictures FOLDER it writes instead the Windows setup's pictures
on the app's dark palette (#080808, light text), as 24-bit BMP files that NSIS
shows unscaled: setup-welcome.bmp (164x314, the welcome and finish pages' side
picture) and setup-header.bmp (150x57, the other pages' header). They are drawn
at build time, so no picture is committed.

Needs Debian's python3-pil, icoutils (icotool) and icnsutils (png2icns); the
setup pictures need python3-pil with its text layout (libraqm), fonts-dejavu-core
and fonts-noto-core.
Usage: scripts/make-icons.py [output folder, default icons/ of the repo]
       scripts/make-icons.py --setup-pictures FOLDER
"""

import pathlib
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont, features

MASTER = 2048
WINDOWS_SIZES = (16, 24, 32, 48, 64, 256)
OTHER_SIZES = (128, 512)
ICNS_SIZES = (16, 32, 48, 128, 256, 512)

TOP_COLOUR = (67, 56, 202)      # indigo
BOTTOM_COLOUR = (124, 58, 237)  # violet
MARK_COLOUR = (255, 255, 255)

# The app's dark palette, for the setup's pictures.
DARK_BACKGROUND = (8, 8, 8)         # #080808
LIGHT_TEXT = (242, 242, 242)
QUIET_TEXT = (150, 150, 160)
LATIN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
PERSIAN_FONT = "/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf"
NAME, NAME_FA = "Velmora", "ولمورا"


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


def centred_text(draw, y, text, font, fill, width):
    left, _, right, _ = draw.textbbox((0, 0), text, font=font)
    draw.text(((width - (right - left)) // 2 - left, y), text, font=font, fill=fill)


def draw_setup_pictures(out):
    # Persian letters join and run right to left only with the complex text layout.
    if not features.check("raqm"):
        sys.exit("make-icons.py: the setup pictures need Pillow's text layout (Debian's libraqm0)")
    for font in (LATIN_FONT, PERSIAN_FONT):
        if not pathlib.Path(font).is_file():
            sys.exit(f"make-icons.py: missing {font} (fonts-dejavu-core, fonts-noto-core)")
    out.mkdir(parents=True, exist_ok=True)
    master = draw_master()

    def on_dark(size):
        picture = Image.new("RGB", size, DARK_BACKGROUND)
        return picture, ImageDraw.Draw(picture)

    # The welcome and finish pages' side picture: the icon above both names.
    width, height = 164, 314
    welcome, draw = on_dark((width, height))
    icon = master.resize((96, 96), Image.LANCZOS)
    welcome.paste(icon, ((width - 96) // 2, 74), icon)
    centred_text(draw, 186, NAME, ImageFont.truetype(LATIN_FONT, 24), LIGHT_TEXT, width)
    persian = ImageFont.truetype(PERSIAN_FONT, 22, layout_engine=ImageFont.Layout.RAQM)
    centred_text(draw, 222, NAME_FA, persian, QUIET_TEXT, width)
    welcome.save(out / "setup-welcome.bmp")

    # The header of the other pages: the icon beside the name.
    width, height = 150, 57
    header, draw = on_dark((width, height))
    icon = master.resize((41, 41), Image.LANCZOS)
    header.paste(icon, (10, 8), icon)
    font = ImageFont.truetype(LATIN_FONT, 19)
    _, top, _, bottom = draw.textbbox((0, 0), NAME, font=font)
    draw.text((58, (height - (bottom - top)) // 2 - top), NAME, font=font, fill=LIGHT_TEXT)
    header.save(out / "setup-header.bmp")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--setup-pictures":
        draw_setup_pictures(pathlib.Path(sys.argv[2]))
        return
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
