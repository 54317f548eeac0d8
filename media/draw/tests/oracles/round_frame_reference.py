# The rounded frame drawn from its rules by a separate rasteriser: polylines of one-pixel
# segments that leave out each segment's end point. Prints, per case, the expected colour
# index (0 = untouched) of every pixel, row by row.
import sys

def segment(pixels, a, b, colour):
    (x0, y0), (x1, y1) = a, b
    dx, dy = x1 - x0, y1 - y0
    n = max(abs(dx), abs(dy))
    if n == 0:
        return
    assert dx == 0 or dy == 0 or abs(dx) == abs(dy)
    sx, sy = (dx > 0) - (dx < 0), (dy > 0) - (dy < 0)
    for i in range(n):
        pixels[(x0 + i * sx, y0 + i * sy)] = colour

def polyline(pixels, pts, colour):
    for a, b in zip(pts, pts[1:]):
        segment(pixels, a, b, colour)

def frame(W, H, fill, corner, otl, itl, ibr, obr):
    L, T, R, B = 0, 0, W, H
    px = {}
    def either(a, b):
        return a if a != 0 else b
    if fill:
        for y in range(T + 1, B - 1):
            for x in range(L + 1, R - 1):
                px[(x, y)] = fill
        if corner:
            px[(R - 1, B - 1)] = corner
    c = either(otl, corner)
    if c:
        polyline(px, [(L, B - 3), (L, T + 1), (L + 1, T + 1), (L + 1, T), (R - 3, T)], c)
        if not itl:
            px[(L + 1, B - 3)] = c
            px[(R - 3, T + 1)] = c
    c = either(itl, fill)
    if c:
        polyline(px, [(L + 1, B - 2), (L + 1, T + 2), (L + 2, T + 2), (L + 2, T + 1), (R - 2, T + 1)], c)
    c = either(ibr, fill)
    if c:
        polyline(px, [(R - 3, T), (R - 3, T + 1), (R - 2, T + 1), (R - 2, B - 3), (R - 3, B - 3),
                      (R - 3, B - 2), (L + 1, B - 2), (L + 1, B - 3), (L + 1, B - 2)], c)
    c = either(obr, corner)
    if c:
        polyline(px, [(L + 2, B - 1), (R - 3, B - 1), (R - 1, B - 3), (R - 1, T + 1)], c)
    if corner:
        px[(L, T)] = corner
        polyline(px, [(L, B - 2), (L, B - 1), (L + 2, B - 1)], corner)
        polyline(px, [(R - 2, T), (R - 1, T), (R - 1, T + 2)], corner)
        polyline(px, [(R - 2, B - 1), (R - 1, B - 1), (R - 1, B - 3)], corner)
    return [[px.get((x, y), 0) for x in range(W)] for y in range(H)]

for line in sys.stdin:
    W, H, *colours = map(int, line.split())
    rows = frame(W, H, *colours)
    print(' '.join(str(v) for row in rows for v in row))
