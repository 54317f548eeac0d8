#!/usr/bin/python3
# Draws the About picture (about.jpg, 400 x 260) and the new-folder button's icon
# (newfolder.png, 32 x 32) of VelostraPI. Run once; the outputs are kept beside this script.
from PIL import Image, ImageDraw, ImageFont

W, H = 400, 260
top, bottom = (0, 127, 170), (42, 31, 170)
about = Image.new("RGB", (W, H))
d = ImageDraw.Draw(about)
for y in range(H):
    t = y / (H - 1)
    d.line([(0, y), (W, y)], fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
# A photograph with an annotation area, the program's subject.
d.rectangle([28, 40, 168, 145], fill=(255, 251, 240), outline=(255, 255, 255), width=3)
d.rectangle([38, 50, 158, 135], fill=(166, 202, 240))
d.polygon([(38, 135), (80, 82), (110, 112), (130, 95), (158, 135)], fill=(60, 120, 70))
d.ellipse([120, 56, 142, 78], fill=(250, 220, 90))
d.rectangle([72, 74, 122, 124], outline=(255, 0, 0), width=2)
d.line([(122, 74), (190, 58)], fill=(255, 255, 255), width=2)
d.rounded_rectangle([190, 42, 372, 76], radius=8, fill=(255, 251, 240))
cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
d.text((200, 50), "コメントを付けて送る", font=ImageFont.truetype(cjk, 16, index=0), fill=(42, 31, 170))
bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
d.text((28, 166), "Pelora Velostra", font=ImageFont.truetype(bold, 34), fill=(255, 255, 255))
d.text((30, 210), "フォトメッセージ", font=ImageFont.truetype(cjk, 20, index=0), fill=(255, 251, 240))
about.save("about.jpg", quality=92)

icon = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
d = ImageDraw.Draw(icon)
d.polygon([(2, 8), (12, 8), (15, 11), (29, 11), (29, 27), (2, 27)], fill=(232, 188, 72), outline=(150, 110, 30))
d.line([(2, 14), (29, 14)], fill=(150, 110, 30))
d.ellipse([17, 1, 31, 15], fill=(40, 150, 60), outline=(20, 90, 30))
d.line([(24, 4), (24, 12)], fill=(255, 255, 255), width=2)
d.line([(20, 8), (28, 8)], fill=(255, 255, 255), width=2)
icon.save("newfolder.png")
