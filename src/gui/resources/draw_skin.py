#!/usr/bin/env python3
"""Draws the ten pictures of the built-in skin next to its text form, and a
sheet of them (sheet.png) for the eye.

Usage: draw_skin.py SKIN_TEXT OUTPUT_FOLDER FONT_FILE BOLD_FONT_FILE

The keys are read from the skin text (the caption buttons of
"MainShapeWindow" and their rectangles), so that every look lies exactly
under its key. The face is drawn three times: normal, hover (lighter, with a
soft glow) and pressed (darker, inset). Outside the body every picture holds
the skin's key colour, with a hard edge.
"""
import re
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter, ImageFont

from draw_resources import GREEN, RED, SCALE, WHITE, canvas, handset, on_key, reduce

KEY_COLOUR = (255, 0, 255)
WIDTH, HEIGHT = 350, 280
LETTERS = {"2": "ABC", "3": "DEF", "4": "GHI", "5": "JKL", "6": "MNO", "7": "PQRS", "8": "TUV", "9": "WXYZ",
           "0": "+"}
LABELS = {"ButtonConfig": "Setup", "ButtonQuickDial": "Quick dial", "ButtonLast": "Last",
          "ButtonBalance": "Balance", "Button>": ">", "ButtonClear": "C"}


def read_keys(skin_text):
    """The caption buttons of the main window: name -> (left, top, right, bottom)."""
    keys = {}
    inside = False
    name = None
    for line in Path(skin_text).read_text().splitlines():
        if line.startswith('object ShapeWnd "MainShapeWindow"'):
            inside = True
        elif inside and line == "end":
            break
        elif inside:
            match = re.match(r'\s+child CaptionButton "(.*)"', line)
            if match:
                name = match.group(1)
            match = re.match(r"\s+rect (-?\d+) (-?\d+) (-?\d+) (-?\d+)", line)
            if match and name:
                keys[name] = tuple(int(v) for v in match.groups())
                name = None
    return keys


def box(rect, grow=0):
    left, top, right, bottom = rect
    return ((left - grow) * SCALE, (top - grow) * SCALE, (right + grow) * SCALE, (bottom + grow) * SCALE)


def vertical_gradient(size, top, bottom):
    width, height = size
    column = Image.new("RGB", (1, height))
    for y in range(height):
        t = y / max(1, height - 1)
        column.putpixel((0, y), tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    return column.resize((width, height))


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


def body(image):
    """The graphite body with rounded corners, a soft gradient and a light rim."""
    mask = Image.new("L", image.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(box((2, 2, WIDTH - 2, HEIGHT - 2)), radius=26 * SCALE, fill=255)
    gradient = vertical_gradient(image.size, (84, 90, 100), (38, 41, 47)).convert("RGBA")
    image.paste(gradient, (0, 0), mask)
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle(box((2, 2, WIDTH - 2, HEIGHT - 2)), radius=26 * SCALE, outline=(150, 158, 170, 255),
                           width=SCALE)
    draw.rounded_rectangle(box((4, 4, WIDTH - 4, HEIGHT - 4)), radius=24 * SCALE, outline=(62, 66, 74, 255),
                           width=SCALE)


def recess(draw, rect, radius, fill_top, fill_bottom, image):
    """A recessed, backlit panel: a dark inset rim around a gradient."""
    draw.rounded_rectangle(box(rect, 2), radius=(radius + 2) * SCALE, fill=(22, 24, 28, 255))
    left, top, right, bottom = box(rect)
    panel = vertical_gradient((right - left, bottom - top), fill_top, fill_bottom).convert("RGBA")
    mask = Image.new("L", panel.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, panel.size[0] - 1, panel.size[1] - 1), radius=radius * SCALE,
                                           fill=255)
    image.paste(panel, (left, top), mask)


def display(image):
    draw = ImageDraw.Draw(image)
    recess(draw, (38, 10, 230, 122), 8, (196, 226, 204), (142, 186, 156), image)
    # The band for the name.
    draw.rounded_rectangle(box((40, 12, 228, 34)), radius=6 * SCALE, fill=(52, 88, 64, 255))
    # The number box's bed.
    draw.rounded_rectangle(box((42, 57, 225, 78)), radius=3 * SCALE, fill=(226, 242, 228, 255),
                           outline=(96, 132, 104, 255), width=SCALE)
    # The status line at the bottom.
    recess(draw, (30, 255, 320, 274), 4, (44, 47, 53), (34, 36, 41), image)


def grooves(image, keys_font):
    draw = ImageDraw.Draw(image)
    for rect in ((57, 127, 133, 142), (152, 127, 226, 142)):
        draw.rounded_rectangle(box(rect, 1), radius=5 * SCALE, fill=(20, 22, 26, 255))
    draw.text(box((44, 126, 0, 0))[:2], "M", font=keys_font, fill=(170, 176, 186, 255))
    draw.text(box((139, 126, 0, 0))[:2], "S", font=keys_font, fill=(170, 176, 186, 255))


def key_colour(name):
    if name == "ButtonCall":
        return GREEN
    if name in ("ButtonHangup", "ButtonClose"):
        return RED
    if name in ("ButtonConfig", "ButtonQuickDial", "ButtonLast", "ButtonBalance", "Button>", "ButtonClear"):
        return (70, 92, 120)
    if name == "ButtonMinimize":
        return (110, 116, 126)
    return (96, 102, 112)


def draw_key(image, name, rect, look, fonts):
    """One key in its look: 0 normal, 1 hover, 2 pressed."""
    big, small, label = fonts
    colour = key_colour(name)
    top_factor, bottom_factor = {0: (1.25, 0.85), 1: (1.5, 1.05), 2: (0.7, 0.95)}[look]
    left, top, right, bottom = box(rect, -1)
    width, height = right - left, bottom - top
    round_key = name in ("ButtonClose", "ButtonMinimize")
    radius = min(width, height) // 2 if round_key else 6 * SCALE
    if look == 1:
        glow = Image.new("RGBA", image.size, (0, 0, 0, 0))
        ImageDraw.Draw(glow).rounded_rectangle((left - 2 * SCALE, top - 2 * SCALE, right + 2 * SCALE,
                                                bottom + 2 * SCALE), radius=radius + 2 * SCALE,
                                               fill=shade(colour, 1.9) + (150,))
        glow = glow.filter(ImageFilter.GaussianBlur(2 * SCALE))
        image.alpha_composite(glow)
    face = vertical_gradient((width, height), shade(colour, top_factor), shade(colour, bottom_factor))
    mask = Image.new("L", (width, height), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, width - 1, height - 1), radius=radius, fill=255)
    image.paste(face.convert("RGBA"), (left, top), mask)
    draw = ImageDraw.Draw(image)
    rim = shade(colour, 0.45) if look == 2 else shade(colour, 1.7)
    draw.rounded_rectangle((left, top, right - 1, bottom - 1), radius=radius, outline=rim + (255,), width=SCALE)
    shift = SCALE if look == 2 else 0
    centre_x, centre_y = (left + right) // 2 + shift, (top + bottom) // 2 + shift
    ink = (255, 255, 255, 255) if look != 2 else (225, 228, 232, 255)
    if name in ("ButtonCall", "ButtonHangup"):
        size = min(width, height) * 3 // 4
        handset(image, (centre_x - size // 2, centre_y - size // 2, centre_x + size // 2, centre_y + size // 2),
                ink, 0 if name == "ButtonCall" else 135)
    elif name == "ButtonClose":
        d = width // 5
        draw.line((centre_x - d, centre_y - d, centre_x + d, centre_y + d), fill=ink, width=2 * SCALE)
        draw.line((centre_x - d, centre_y + d, centre_x + d, centre_y - d), fill=ink, width=2 * SCALE)
    elif name == "ButtonMinimize":
        d = width // 5
        draw.line((centre_x - d, centre_y + d // 2, centre_x + d, centre_y + d // 2), fill=ink, width=2 * SCALE)
    elif name in LABELS:
        draw.text((centre_x, centre_y), LABELS[name], font=label, fill=ink, anchor="mm")
    else:
        digit = name[len("Button"):]
        letters = LETTERS.get(digit)
        digit_x = centre_x - (width // 6 if letters else 0)
        draw.text((digit_x, centre_y), digit, font=big, fill=ink, anchor="mm")
        if letters:
            draw.text((centre_x + width // 6, centre_y), letters, font=small, fill=shade(ink[:3], 0.8) + (255,),
                      anchor="mm")


def face(keys, look, fonts):
    image = canvas(WIDTH, HEIGHT)
    body(image)
    display(image)
    grooves(image, fonts[1])
    if look is not None:
        for name, rect in keys.items():
            draw_key(image, name, rect, look, fonts)
    return on_key(reduce(image, WIDTH, HEIGHT), KEY_COLOUR)


def sprites(width, height, cells, painter):
    """A strip of cells, each drawn at four times its size by the painter."""
    image = canvas(width, height)
    draw = ImageDraw.Draw(image)
    for index, cell in enumerate(cells):
        painter(draw, index, cell)
    return on_key(reduce(image, width, height), KEY_COLOUR)


def controls():
    """Push-button faces (normal, pressed, default, focused, hover, disabled), then the
    check boxes and radio marks of their seven states."""
    image = canvas(144, 50)
    draw = ImageDraw.Draw(image)
    faces = [(96, 102, 112), (60, 64, 72), (90, 120, 160), (96, 110, 130), (120, 128, 140), (150, 150, 150)]
    for index, colour in enumerate(faces):
        draw.rounded_rectangle((index * 24 * SCALE, 0, (index + 1) * 24 * SCALE - 1, 24 * SCALE - 1),
                               radius=5 * SCALE, fill=colour + (255,), outline=shade(colour, 1.6) + (255,),
                               width=SCALE)
    states = [(False, 1.0), (True, 1.0), (False, 0.6), (False, 0.6), (True, 0.6), (False, 1.3), (True, 1.3)]
    for row, radio in ((24, False), (37, True)):
        for index, (checked, light) in enumerate(states):
            x, y = index * 13 * SCALE, row * SCALE
            shape = draw.ellipse if radio else draw.rectangle
            shape((x + SCALE, y + SCALE, x + 12 * SCALE - 1, y + 12 * SCALE - 1),
                  fill=shade((236, 240, 236), light) + (255,), outline=(40, 44, 50, 255), width=SCALE)
            if checked:
                if radio:
                    draw.ellipse((x + 4 * SCALE, y + 4 * SCALE, x + 9 * SCALE, y + 9 * SCALE), fill=GREEN + (255,))
                else:
                    draw.line((x + 3 * SCALE, y + 6 * SCALE, x + 5 * SCALE, y + 9 * SCALE, x + 10 * SCALE,
                               y + 3 * SCALE), fill=GREEN + (255,), width=2 * SCALE)
    return on_key(reduce(image, 144, 50), KEY_COLOUR)


def dialog_window():
    """The dialog frame: caption, edges and bottom, active (left) and inactive (right)."""
    image = Image.new("RGB", (60, 52), (48, 52, 58))
    draw = ImageDraw.Draw(image)
    for block, top, bottom in ((0, (92, 98, 108), (52, 56, 63)), (30, (120, 124, 130), (90, 94, 100))):
        image.paste(vertical_gradient((30, 30), top, bottom), (block, 0))
        draw.line((block, 0, block + 29, 0), fill=(170, 176, 186))
        draw.rectangle((block, 30, block + 29, 51), fill=bottom)
        draw.line((block, 0, block, 51), fill=(150, 156, 166))
        draw.line((block + 29, 0, block + 29, 51), fill=(28, 30, 34))
        draw.line((block, 51, block + 29, 51), fill=(28, 30, 34))
    return image


def active():
    """The dialog's close button: normal, hover, pressed, disabled."""
    def painter(draw, index, colour):
        x = index * 16 * SCALE
        draw.ellipse((x + 2 * SCALE, 0, x + 14 * SCALE, 12 * SCALE - 1), fill=colour + (255,))
        draw.line((x + 5 * SCALE, 3 * SCALE, x + 11 * SCALE, 9 * SCALE), fill=WHITE + (255,), width=SCALE * 3 // 2)
        draw.line((x + 5 * SCALE, 9 * SCALE, x + 11 * SCALE, 3 * SCALE), fill=WHITE + (255,), width=SCALE * 3 // 2)
    return sprites(64, 12, [RED, shade(RED, 1.3), shade(RED, 0.7), (140, 140, 140)], painter)


def grooves_picture():
    """The volume groove, unlit above and lit below."""
    image = Image.new("RGB", (76, 30), (20, 22, 26))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, 75, 14), radius=6, fill=(34, 37, 42), outline=(14, 15, 18))
    image.paste(vertical_gradient((72, 7), (120, 230, 170), (40, 160, 100)), (2, 19))
    draw.rounded_rectangle((0, 15, 75, 29), radius=6, outline=(14, 15, 18))
    return image


def menu_items():
    """The highlighted popup-menu item: a soft blue band."""
    return vertical_gradient((64, 20), (110, 150, 200), (70, 110, 160))


def main():
    skin_text, out, font_file, bold_file = sys.argv[1:5]
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    keys = read_keys(skin_text)
    fonts = (ImageFont.truetype(bold_file, 15 * SCALE), ImageFont.truetype(font_file, 7 * SCALE),
             ImageFont.truetype(bold_file, 9 * SCALE))
    face(keys, None, fonts).save(out / "main.bmp")
    for look, name in enumerate(("normal.bmp", "hover.bmp", "pressed.bmp")):
        face(keys, look, fonts).save(out / name)
    controls().save(out / "controls.bmp")
    dialog_window().save(out / "dialogwindow.bmp")
    active().save(out / "active.bmp")
    grooves_picture().save(out / "pw.bmp")
    menu_items().save(out / "menuitems.bmp")
    from draw_resources import logo
    logo(font_file).save(out / "logo.bmp")
    contact_sheet(out, ImageFont.truetype(font_file, 11)).save(out / "sheet.png")


def contact_sheet(folder, font):
    """The ten pictures on one sheet with their names, for the eye."""
    names = sorted(path.name for path in folder.glob("*.bmp"))
    pictures = [Image.open(folder / name).convert("RGB") for name in names]
    columns = 4
    cell_width = max(p.size[0] for p in pictures) + 16
    cell_height = max(p.size[1] for p in pictures) + 30
    rows = (len(pictures) + columns - 1) // columns
    sheet = Image.new("RGB", (columns * cell_width, rows * cell_height), (128, 128, 128))
    draw = ImageDraw.Draw(sheet)
    for index, (name, picture) in enumerate(zip(names, pictures)):
        x, y = (index % columns) * cell_width + 8, (index // columns) * cell_height + 4
        draw.text((x, y), name, font=font, fill=(255, 255, 255))
        sheet.paste(picture, (x, y + 18))
    return sheet


if __name__ == "__main__":
    main()
