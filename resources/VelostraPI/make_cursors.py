# Draws the image pane's three cursors (32 x 32, transparent): area drawing, freehand, hand.
from PIL import Image, ImageDraw
import sys, os
out = sys.argv[1] if len(sys.argv) > 1 else "."

def outlined(draw_fn, size=32):
    # The shape in black with a one-pixel white rim so it shows on any picture.
    mask = Image.new("L", (size, size), 0)
    draw_fn(ImageDraw.Draw(mask))
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    px, m = img.load(), mask.load()
    for y in range(size):
        for x in range(size):
            if m[x, y]:
                px[x, y] = (0, 0, 0, 255)
    for y in range(size):
        for x in range(size):
            if m[x, y]:
                continue
            if any(0 <= x + dx < size and 0 <= y + dy < size and m[x + dx, y + dy]
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                px[x, y] = (255, 255, 255, 255)
    return img

def area(d):
    d.line([(15, 2), (15, 12)], fill=255)
    d.line([(15, 18), (15, 28)], fill=255)
    d.line([(2, 15), (12, 15)], fill=255)
    d.line([(18, 15), (28, 15)], fill=255)
    # a small dashed frame beside the cross: drawing an area
    for x in range(20, 31, 3):
        d.point([(x, 20), (x, 30)], fill=255)
    for y in range(20, 31, 3):
        d.point([(20, y), (30, y)], fill=255)

def freehand(d):
    # a pencil from the upper right down to its tip at (1, 30)
    d.polygon([(1, 30), (4, 22), (22, 4), (27, 9), (9, 27)], fill=255)
    d.line([(22, 4), (27, 9)], fill=0)
    d.line([(5, 23), (8, 26)], fill=0)
    d.line([(20, 6), (25, 11)], fill=0)

def hand(d):
    # an open hand: palm and four fingers, thumb to the left
    d.rounded_rectangle([8, 13, 24, 28], radius=4, fill=255)
    for i, x in enumerate((9, 13, 17, 21)):
        top = (6, 3, 4, 7)[i]
        d.rounded_rectangle([x, top, x + 3, 16], radius=1, fill=255)
    d.polygon([(8, 20), (3, 14), (5, 12), (10, 17)], fill=255)
    for x in (12, 16, 20):
        d.line([(x, 9), (x, 16)], fill=0)

for name, fn in (("cursor_area.png", area), ("cursor_freehand.png", freehand), ("cursor_hand.png", hand)):
    outlined(fn).save(os.path.join(out, name))
