#!/usr/bin/python3
# Draws the image viewer's bitmaps: the 12-button toolbar strip (24 x 24 images on magenta),
# the cursors of its loupe and range modes (the hand cursor is the image pane's, 2109), the
# window icon and the print dialog's icon.
# Run from this folder: /usr/bin/python3 make-viewer-images.py
from PIL import Image, ImageDraw

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
BLUE = (20, 60, 170)
GREY = (128, 128, 128)
LENS = (210, 235, 255)


def magnifier(d, ox, oy, sign, scale=1):
    s = scale
    d.ellipse([ox + 2 * s, oy + 2 * s, ox + 14 * s, oy + 14 * s], fill=LENS, outline=BLACK, width=2 * s)
    d.line([ox + 12 * s, oy + 12 * s, ox + 21 * s, oy + 21 * s], fill=BLACK, width=3 * s)
    cx, cy = ox + 8 * s, oy + 8 * s
    if sign in ("+", "-"):
        d.line([cx - 3 * s, cy, cx + 3 * s, cy], fill=BLACK, width=s)
    if sign == "+":
        d.line([cx, cy - 3 * s, cx, cy + 3 * s], fill=BLACK, width=s)


def hand(d, ox, oy, outline=BLACK, fill=(250, 220, 180)):
    for i, x in enumerate((6, 9, 12, 15)):
        top = (5, 3, 3, 5)[i]
        d.rectangle([ox + x, oy + top, ox + x + 2, oy + 13], fill=fill, outline=outline)
    d.rectangle([ox + 6, oy + 11, ox + 17, oy + 20], fill=fill, outline=outline)
    d.polygon([(ox + 6, oy + 13), (ox + 2, oy + 9), (ox + 1, oy + 11), (ox + 6, oy + 18)], fill=fill, outline=outline)


def arrow_arc(d, ox, oy, clockwise):
    d.arc([ox + 4, oy + 4, ox + 19, oy + 19], 200, 160 + 360 - 40, fill=BLUE, width=3)
    if clockwise:
        d.polygon([(ox + 15, oy + 1), (ox + 21, oy + 7), (ox + 14, oy + 9)], fill=BLUE)
    else:
        d.polygon([(ox + 8, oy + 1), (ox + 2, oy + 7), (ox + 9, oy + 9)], fill=BLUE)


def toolbar():
    img = Image.new("RGB", (24 * 12, 24), MAGENTA)
    d = ImageDraw.Draw(img)
    # 0 close: a window with a cross
    o = 0
    d.rectangle([o + 3, 4, o + 20, 19], fill=WHITE, outline=BLACK)
    d.rectangle([o + 3, 4, o + 20, 7], fill=BLUE, outline=BLACK)
    d.line([o + 8, 10, o + 15, 17], fill=(200, 0, 0), width=2)
    d.line([o + 15, 10, o + 8, 17], fill=(200, 0, 0), width=2)
    # 1 save: a disk
    o = 24
    d.rectangle([o + 3, 3, o + 20, 20], fill=BLUE, outline=BLACK)
    d.rectangle([o + 7, 3, o + 16, 9], fill=WHITE, outline=BLACK)
    d.rectangle([o + 6, 13, o + 17, 20], fill=(220, 220, 220), outline=BLACK)
    # 2 print: a printer
    o = 48
    d.rectangle([o + 6, 2, o + 17, 9], fill=WHITE, outline=BLACK)
    d.rectangle([o + 2, 9, o + 21, 17], fill=(200, 200, 200), outline=BLACK)
    d.rectangle([o + 6, 14, o + 17, 21], fill=WHITE, outline=BLACK)
    d.point([o + 18, 11], fill=(0, 160, 0))
    # 3 range: a dashed rectangle
    o = 72
    for x in range(3, 21, 4):
        d.line([o + x, 4, o + x + 1, 4], fill=BLACK)
        d.line([o + x, 19, o + x + 1, 19], fill=BLACK)
    for y in range(4, 20, 4):
        d.line([o + 3, y, o + 3, y + 1], fill=BLACK)
        d.line([o + 20, y, o + 20, y + 1], fill=BLACK)
    # 4 loupe, 5 hand
    magnifier(d, 96, 0, "")
    hand(d, 120 + 2, 1)
    # 6 zoom out, 7 zoom in
    magnifier(d, 144, 0, "-")
    magnifier(d, 168, 0, "+")
    # 8 fit to the window: arrows into a frame
    o = 192
    d.rectangle([o + 1, 1, o + 22, 22], outline=BLACK)
    for (tx, ty, dx, dy) in ((4, 4, 1, 1), (19, 4, -1, 1), (4, 19, 1, -1), (19, 19, -1, -1)):
        d.line([o + 11.5 - 3 * dx, 11.5 - 3 * dy, o + tx + 2 * dx, ty + 2 * dy], fill=BLUE, width=2)
        d.polygon([(o + tx, ty), (o + tx + 5 * dx, ty), (o + tx, ty + 5 * dy)], fill=BLUE)
    # 9 actual size: "1:1"
    o = 216
    d.line([o + 5, 6, o + 5, 18], fill=BLACK, width=2)
    d.line([o + 18, 6, o + 18, 18], fill=BLACK, width=2)
    d.rectangle([o + 11, 9, o + 12, 10], fill=BLACK)
    d.rectangle([o + 11, 14, o + 12, 15], fill=BLACK)
    # 10 turn left, 11 turn right
    arrow_arc(d, 240, 0, False)
    arrow_arc(d, 264, 0, True)
    img.save("viewer-toolbar.bmp")


def cursor(name, draw):
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    draw(ImageDraw.Draw(img))
    img.save(name)


def loupe_cursor(sign):
    def draw(d):
        magnifier(d, 0, 0, sign if sign != "x" else "", scale=1)
        if sign == "x":
            d.line([3, 3, 13, 13], fill=(200, 0, 0), width=2)
    return draw


def crosshair(d):
    d.line([15, 0, 15, 31], fill=WHITE + (255,), width=3)
    d.line([0, 15, 31, 15], fill=WHITE + (255,), width=3)
    d.line([15, 0, 15, 31], fill=BLACK + (255,), width=1)
    d.line([0, 15, 31, 15], fill=BLACK + (255,), width=1)


def icon(name, size):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    k = size / 32
    d.rectangle([2 * k, 5 * k, 29 * k, 26 * k], fill=(250, 250, 250), outline=BLACK)
    d.polygon([(4 * k, 24 * k), (12 * k, 13 * k), (18 * k, 20 * k), (22 * k, 16 * k), (28 * k, 24 * k)], fill=(60, 140, 60))
    d.ellipse([20 * k, 8 * k, 25 * k, 13 * k], fill=(240, 180, 0))
    img.save(name)


toolbar()
cursor("cursor-loupe.png", loupe_cursor("+"))
cursor("cursor-loupe-out.png", loupe_cursor("-"))
cursor("cursor-loupe-limit.png", loupe_cursor("x"))
cursor("cursor-range.png", crosshair)
icon("viewer-icon.png", 32)
icon("print-icon.png", 16)
