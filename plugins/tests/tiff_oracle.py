"""TIFF files for the TIFF.GIM tests, made by tiffcp, ImageMagick and Pillow; one path a line.

  tiff_oracle.py make <folder>
"""
import subprocess
import sys

from PIL import Image


def run(*args):
    subprocess.run(list(args), check=True)


def make(folder):
    src = folder + "/src.ppm"
    run("convert", "-size", "41x29", "-seed", "9", "plasma:fractal", src)
    rgb = Image.open(src).convert("RGB")
    names = []

    def pil(name, img, **kw):
        path = "%s/%s.tif" % (folder, name)
        img.save(path, **kw)
        names.append(path)
        return path

    base = pil("pil_rgb", rgb)
    pil("pil_grey_lzw", rgb.convert("L"), compression="tiff_lzw")
    pil("pil_palette_deflate", rgb.quantize(60), compression="tiff_adobe_deflate")
    pil("pil_bilevel_packbits", rgb.convert("1"), compression="packbits")
    pil("pil_rgba", rgb.convert("RGBA"))
    pil("pil_grey16", rgb.convert("L").point(lambda v: v).convert("I").point(lambda v: v * 257).convert("I;16"))

    def im(name, *args):
        path = "%s/%s.tif" % (folder, name)
        run("convert", src, *args, path)
        names.append(path)

    im("im_rgb16_msb", "-depth", "16", "-endian", "MSB")
    im("im_rgb16_lsb", "-depth", "16", "-endian", "LSB", "-compress", "zip")
    im("im_grey16", "-colorspace", "gray", "-depth", "16", "-endian", "MSB")
    im("im_grey8", "-colorspace", "gray", "-depth", "8", "-compress", "lzw")
    im("im_palette", "-colors", "16", "-type", "palette", "-depth", "4")
    im("im_planar", "-interlace", "plane", "-compress", "lzw")

    def cp(name, *args, source=base):
        path = "%s/%s.tif" % (folder, name)
        run("tiffcp", *args, source, path)
        names.append(path)

    cp("cp_lzw_strip1", "-c", "lzw", "-r", "1")
    cp("cp_zip_strip7_big", "-c", "zip", "-r", "7", "-B")
    cp("cp_packbits", "-c", "packbits")
    cp("cp_separate_lzw", "-p", "separate", "-c", "lzw", "-r", "5")
    im("im_planar16", "-depth", "16", "-interlace", "plane")
    # Pillow 9.4 misreads uncompressed 16-bit planes; ImageMagick's reading is the reference.
    run("convert", names[-1], "-depth", "8", names[-1] + ".reference.png")
    print("\n".join(names))


if __name__ == "__main__":
    make(sys.argv[2])
