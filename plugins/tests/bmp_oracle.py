"""BMP files for the BMP.GIM tests, and Pillow's decoding of any picture (BMP, TIFF, JPEG, ...)
as the reference.

  bmp_oracle.py make <folder>            writes every variant, one name a line on stdout
  bmp_oracle.py decode <picture> <out>   writes top-down R, G, B bytes; prints "width height"
"""
import os
import struct
import subprocess
import sys

from PIL import Image


def convert(src, args, prefix, out):
    subprocess.run(["convert", src] + args + [prefix + out], check=True)
    return out


def bmp_file(width, height, bits, compression, table, pixels, extra=b"", header_size=40):
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression,
                       len(pixels), 2835, 2835, len(table) // 4, 0)
    info += b"\0" * (header_size - 40)
    offset = 14 + len(info) + len(extra) + len(table)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + extra + table + pixels


def rows(img, bpp):
    """Bottom-up padded rows of a picture's bytes at `bpp` bytes a pixel."""
    w, h = img.size
    data = img.tobytes()
    stride = (w * bpp + 3) // 4 * 4
    out = b""
    for y in range(h - 1, -1, -1):
        row = data[y * w * bpp:(y + 1) * w * bpp]
        out += row + b"\0" * (stride - len(row))
    return out


def rle4(indices, w, h):
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = indices[y * w:(y + 1) * w]
        x = 0
        while x < w:
            run = 1
            while x + run < w and run < 255 and row[x + run] == row[x]:
                run += 1
            if run >= 3 or w - x < 3:
                out += bytes([run, row[x] << 4 | row[x]])
                x += run
            else:
                n = min(w - x, 6)
                part = list(row[x:x + n]) + [0]
                packed = bytes(part[i] << 4 | part[i + 1] for i in range(0, n, 2))
                out += bytes([0, n]) + packed + (b"\0" if len(packed) % 2 else b"")
                x += n
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def make(folder):
    src = folder + "/src.ppm"
    subprocess.run(["convert", "-size", "37x23", "-seed", "3", "plasma:fractal", src], check=True)
    rgb = Image.open(src).convert("RGB")
    w, h = rgb.size
    names = [
        convert(src, ["-type", "bilevel"], "BMP3:", folder + "/im_1.bmp"),
        convert(src, ["-colors", "16", "-type", "palette"], "BMP3:", folder + "/im_4.bmp"),
        convert(src, ["-colors", "256", "-type", "palette", "-compress", "none"], "BMP3:", folder + "/im_8.bmp"),
        convert(src, ["-colors", "200", "-type", "palette", "-compress", "RLE"], "BMP3:", folder + "/im_rle8.bmp"),
        convert(src, ["-define", "bmp:subtype=RGB555"], "BMP:", folder + "/im_555.bmp"),
        convert(src, ["-define", "bmp:subtype=RGB565"], "BMP:", folder + "/im_565.bmp"),
        convert(src, [], "BMP3:", folder + "/im_24.bmp"),
        convert(src, [], "BMP:", folder + "/im_v5_24.bmp"),
        convert(src, ["-alpha", "set"], "BMP:", folder + "/im_32.bmp"),
    ]
    for mode, name in (("1", "pil_1"), ("L", "pil_8"), ("P", "pil_p8"), ("RGB", "pil_24"), ("RGBA", "pil_32")):
        img = rgb.convert(mode) if mode != "P" else rgb.quantize(100)
        path = "%s/%s.bmp" % (folder, name)
        img.save(path)
        names.append(path)

    # What neither writes: top-down rows, a V4 header, 5-6-5 bit fields after a 40-byte
    # header, a 16-bit file without masks, RLE4.
    bgr = rows(Image.merge("RGB", rgb.split()[::-1]), 3)
    stride = (w * 3 + 3) // 4 * 4
    top_down = b"".join(bgr[(h - 1 - y) * stride:(h - y) * stride] for y in range(h))
    extra = {}
    extra["hand_topdown"] = bmp_file(w, -h, 24, 0, b"", top_down)
    v5 = open(folder + "/im_v5_24.bmp", "rb").read()
    info = v5[14:14 + 108]
    info = struct.pack("<I", 108) + info[4:]
    pixels = v5[struct.unpack("<I", v5[10:14])[0]:]
    extra["hand_v4"] = struct.pack("<2sIHHI", b"BM", 14 + 108 + len(pixels), 0, 0, 14 + 108) + info + pixels
    r, g, b = [list(c.getdata()) for c in rgb.split()]

    def words(pack):
        stride16 = (w * 2 + 3) // 4 * 4
        out = b""
        for y in range(h - 1, -1, -1):
            row = b"".join(struct.pack("<H", pack(r[y * w + x], g[y * w + x], b[y * w + x])) for x in range(w))
            out += row + b"\0" * (stride16 - len(row))
        return out
    extra["hand_565"] = bmp_file(w, h, 16, 3, b"", words(lambda R, G, B: (R >> 3) << 11 | (G >> 2) << 5 | B >> 3),
                                 extra=struct.pack("<III", 0xF800, 0x07E0, 0x001F))
    extra["hand_555"] = bmp_file(w, h, 16, 0, b"", words(lambda R, G, B: (R >> 3) << 10 | (G >> 3) << 5 | B >> 3))
    pal = rgb.quantize(16)
    table = b"".join(struct.pack("<BBBB", *pal.getpalette()[3 * i:3 * i + 3][::-1], 0) for i in range(16))
    extra["hand_rle4"] = bmp_file(w, h, 4, 2, table, rle4(list(pal.getdata()), w, h))
    # Pillow 9.4 misplaces the nibbles of RLE4 absolute runs; the picture encoded is the
    # reference instead.
    pal.convert("RGB").save(folder + "/hand_rle4.bmp.reference.png")
    for name, data in extra.items():
        path = "%s/%s.bmp" % (folder, name)
        open(path, "wb").write(data)
        names.append(path)
    print("\n".join(names))


def decode(path, out):
    if os.path.exists(path + ".reference.png"):
        path += ".reference.png"
    img = Image.open(path)
    img.load()
    if img.mode.startswith("I;16"):
        # Readers of 16-bit samples show their high bytes.
        import numpy
        img = Image.fromarray((numpy.array(img) >> 8).astype(numpy.uint8), "L")
    img = img.convert("RGB")
    open(out, "wb").write(img.tobytes())
    print(img.size[0], img.size[1])


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        decode(sys.argv[2], sys.argv[3])
