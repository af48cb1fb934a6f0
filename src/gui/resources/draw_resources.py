#!/usr/bin/env python3
"""Draws the GUI's pictures for the resource compiler: the program icon, the
call and hang-up button icons, the hand cursor, the side decorations, the
tray picture of the closing dialog and the logo beside the program.

Usage: draw_resources.py OUTPUT_FOLDER FONT_FILE

Shapes are drawn at four times their size and reduced. Pictures with a
see-through colour keep a hard silhouette against it: a blended edge would
leave fringes of that colour around the shape.
"""
import struct
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

SCALE = 4
WHITE = (255, 255, 255)
GREEN = (46, 160, 67)
RED = (200, 48, 48)
GRAPHITE = (58, 62, 70)


def canvas(width, height):
    return Image.new("RGBA", (width * SCALE, height * SCALE), (0, 0, 0, 0))


def reduce(image, width, height):
    return image.resize((width, height), Image.LANCZOS)


def on_key(image, key):
    """The shape over a see-through colour, each pixel all shape or all key."""
    flat = Image.new("RGB", image.size, key)
    opaque = image.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
    solid = image.convert("RGB")
    flat.paste(solid, (0, 0), opaque)
    return flat


def handset(image, box, colour, angle):
    """A telephone handset glyph in the square box, turned by the angle (degrees)."""
    left, top, right, _ = (int(v) for v in box)
    size = right - left
    glyph = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    g = ImageDraw.Draw(glyph)
    w = size
    # A curved handle bulging to the upper left, the ear and mouth pieces at
    # its ends.
    g.arc((w * 0.14, w * 0.14, w * 1.30, w * 1.30), 180, 270, fill=colour, width=int(w * 0.15))
    g.ellipse((w * 0.06, w * 0.56, w * 0.36, w * 0.92), fill=colour)
    g.ellipse((w * 0.56, w * 0.06, w * 0.92, w * 0.36), fill=colour)
    glyph = glyph.rotate(angle, resample=Image.BICUBIC)
    image.alpha_composite(glyph, (left, top))


def round_key(size, fill, glyph_angle):
    image = canvas(size, size)
    draw = ImageDraw.Draw(image)
    s = size * SCALE
    draw.ellipse((s * 0.04, s * 0.04, s * 0.96, s * 0.96), fill=fill + (255,), outline=(30, 30, 30, 255),
                 width=max(SCALE, s // 24))
    handset(image, (s * 0.2, s * 0.2, s * 0.8, s * 0.8), WHITE + (255,), glyph_angle)
    return reduce(image, size, size)


def icon_entries(pictures):
    """An icon file of ready-made pictures, one entry per size (32-bit BMP form)."""
    entries = []
    for picture in pictures:
        width, height = picture.size
        rgba = picture.convert("RGBA")
        rows = []
        for y in range(height - 1, -1, -1):
            row = bytearray()
            for x in range(width):
                r, g, b, a = rgba.getpixel((x, y))
                row += bytes((b, g, r, a))
            rows.append(bytes(row))
        mask_stride = ((width + 31) // 32) * 4
        mask = bytearray()
        for y in range(height - 1, -1, -1):
            line = bytearray(mask_stride)
            for x in range(width):
                if rgba.getpixel((x, y))[3] < 128:
                    line[x // 8] |= 0x80 >> (x % 8)
            mask += line
        header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        entries.append((width, height, header + b"".join(rows) + bytes(mask)))
    return entries


def write_icon_file(path, entries, cursor_hotspot=None):
    kind = 2 if cursor_hotspot else 1
    data = struct.pack("<HHH", 0, kind, len(entries))
    offset = 6 + 16 * len(entries)
    blobs = b""
    for width, height, blob in entries:
        if cursor_hotspot:
            field1, field2 = cursor_hotspot
        else:
            field1, field2 = 1, 32
        data += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, field1, field2, len(blob), offset)
        offset += len(blob)
        blobs += blob
    Path(path).write_bytes(data + blobs)


def program_icon(size):
    image = canvas(size, size)
    draw = ImageDraw.Draw(image)
    s = size * SCALE
    draw.rounded_rectangle((s * 0.04, s * 0.04, s * 0.96, s * 0.96), radius=s * 0.22, fill=GRAPHITE + (255,),
                           outline=(140, 146, 156, 255), width=max(SCALE, s // 24))
    draw.ellipse((s * 0.18, s * 0.18, s * 0.82, s * 0.82), fill=GREEN + (255,))
    handset(image, (s * 0.27, s * 0.27, s * 0.73, s * 0.73), WHITE + (255,), 0)
    return reduce(image, size, size)


def hand_cursor():
    image = canvas(32, 32)
    draw = ImageDraw.Draw(image)
    k = SCALE
    outline = (0, 0, 0, 255)
    fill = (255, 255, 255, 255)
    # A pointing hand: the index finger up from a rounded fist.
    draw.rounded_rectangle((9 * k, 1 * k, 14 * k, 18 * k), radius=2.5 * k, fill=fill, outline=outline, width=k)
    draw.rounded_rectangle((6 * k, 13 * k, 25 * k, 29 * k), radius=4 * k, fill=fill, outline=outline, width=k)
    draw.rectangle((10 * k, 12 * k, 13 * k, 15 * k), fill=fill)
    for x in (14, 18, 22):
        draw.line((x * k, 15 * k, x * k, 20 * k), fill=outline, width=k)
    small = reduce(image, 32, 32)
    alpha = small.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
    small.putalpha(alpha)
    return small


def side_decoration(mirrored):
    """A small emblem beside the logo: a graphite disc with a lit dot."""
    size = 18
    image = canvas(size, size)
    draw = ImageDraw.Draw(image)
    k = SCALE
    draw.ellipse((1 * k, 1 * k, 17 * k, 17 * k), fill=GRAPHITE + (255,), outline=(150, 156, 166, 255), width=k)
    draw.ellipse((6 * k, 6 * k, 12 * k, 12 * k), fill=(96, 170, 220, 255))
    draw.ellipse((7 * k, 4 * k, 10 * k, 7 * k) if not mirrored else (8 * k, 4 * k, 11 * k, 7 * k),
                 fill=(210, 230, 245, 255))
    return on_key(reduce(image, size, size), WHITE)


def tray_picture(font_file):
    width, height = 110, 34
    image = Image.new("RGBA", (width * SCALE, height * SCALE), (212, 208, 200, 255))
    draw = ImageDraw.Draw(image)
    k = SCALE
    draw.rectangle((0, 0, width * k, 2 * k), fill=(255, 255, 255, 255))
    draw.rectangle((4 * k, 6 * k, 106 * k, 29 * k), fill=(236, 233, 216, 255), outline=(128, 128, 128, 255),
                   width=k)
    # Two other programs' icons, the phone's, and the clock.
    draw.rectangle((9 * k, 10 * k, 25 * k, 26 * k), fill=(90, 120, 200, 255))
    draw.rectangle((29 * k, 10 * k, 45 * k, 26 * k), fill=(200, 160, 60, 255))
    image.alpha_composite(program_icon(16).resize((16 * k, 16 * k), Image.NEAREST), (49 * k, 10 * k))
    draw.rectangle((47 * k, 8 * k, 67 * k, 28 * k), outline=(200, 40, 40, 255), width=k)
    font = ImageFont.truetype(font_file, 11 * k)
    draw.text((72 * k, 11 * k), "12:00", font=font, fill=(0, 0, 0, 255))
    return reduce(image, width, height).convert("RGB")


def logo(font_file):
    width, height = 163, 48
    image = canvas(width, height)
    draw = ImageDraw.Draw(image)
    k = SCALE
    draw.ellipse((4 * k, 6 * k, 40 * k, 42 * k), fill=GREEN + (255,))
    handset(image, (11 * k, 13 * k, 33 * k, 35 * k), WHITE + (255,), 0)
    font = ImageFont.truetype(font_file, 26 * k)
    draw.text((48 * k, 8 * k), "Varnel", font=font, fill=GRAPHITE + (255,))
    return on_key(reduce(image, width, height), WHITE)


def main():
    out = Path(sys.argv[1])
    font_file = sys.argv[2]
    out.mkdir(parents=True, exist_ok=True)
    write_icon_file(out / "program.ico", icon_entries([program_icon(s) for s in (48, 32, 16)]))
    write_icon_file(out / "call.ico", icon_entries([round_key(s, GREEN, 0) for s in (32, 16)]))
    write_icon_file(out / "hangup.ico", icon_entries([round_key(s, RED, 135) for s in (32, 16)]))
    write_icon_file(out / "hand.cur", icon_entries([hand_cursor()]), cursor_hotspot=(11, 1))
    side_decoration(False).save(out / "left.bmp")
    side_decoration(True).save(out / "right.bmp")
    tray_picture(font_file).save(out / "tray.bmp")
    logo(font_file).save(out / "logo.bmp")


if __name__ == "__main__":
    main()
