/*
 * Checks a device-independent bitmap given as its parts and wraps its rows in a QImage in storage
 * order. A top-down copy is made from that image, and painting goes through the context's painter.
 * IsDibViewValid guards each entry point, and DibStride gives the row size for both checking and
 * imaging. Bottom-up rows are turned over by mirroring for the copy and by a flipping transform
 * when painting.
 */
#include "platform/gui/DibPaint.h"

#include "platform/system/CheckedRead.h"

#include <QPainter>
#include <cstdlib>
#include <cstring>

namespace {

// Palette entries in use: none above 8 bits, and a biClrUsed of 0 or more than 2^bits means the
// full 2^bits, so 4 bits with biClrUsed 20 gives 16.
int ColorCount(const BITMAPINFOHEADER& h)
{
    if (h.biBitCount > 8)
        return 0;
    const int maxColors = 1 << h.biBitCount;
    if (h.biClrUsed == 0 || h.biClrUsed > DWORD(maxColors))
        return maxColors;
    return static_cast<int>(h.biClrUsed);
}

struct Masks {
    DWORD red, green, blue;
};

// Bitfield masks are copied out of the colour data, which validation checked holds three DWORDs,
// so no DWORD alignment is needed; otherwise the defaults are 5-5-5 for 16 bits and 8-8-8 for 32.
Masks GetMasks(const DibView& dib)
{
    const BITMAPINFOHEADER& h = *dib.header;
    if (h.biCompression == BI_BITFIELDS) {
        DWORD m[3];
        std::memcpy(m, dib.colors, sizeof m);
        return Masks{m[0], m[1], m[2]};
    }
    if (h.biBitCount == 16)
        return Masks{0x7C00, 0x03E0, 0x001F};
    return Masks{0xFF0000, 0x00FF00, 0x0000FF};
}

// Count of zero bits below the mask's lowest set bit, 0 for an empty mask; 0x03E0 gives 5.
int Shift(DWORD mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Stretches a channel to 0..255 by its own maximum: with mask 0x7C00, a channel value of 16 gives
// 16 * 255 / 31 = 131, and 31 gives 255.
int Scale(DWORD value, DWORD mask)
{
    if (!mask)
        return 0;
    const DWORD m = mask >> Shift(mask);
    const DWORD v = (value & mask) >> Shift(mask);
    return static_cast<int>(v * 255 / m);
}

QList<QRgb> ColorTable(const DibView& dib)
{
    QList<QRgb> table;
    const auto* entries = static_cast<const RGBQUAD*>(dib.colors);
    for (int i = 0; i < ColorCount(*dib.header); ++i)
        table.push_back(qRgb(entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue));
    return table;
}

} // namespace

// Rows round up to whole 32-bit words: 10 pixels at 24 bits is 240 bits, (240 + 31) / 32 = 8
// words, 32 bytes. Rows over 2^40 bits give 0.
size_t DibStride(const BITMAPINFOHEADER& h)
{
    if (h.biWidth <= 0 || h.biBitCount == 0 || h.biBitCount > 32)
        return 0;
    auto bits = checked::Mul<uint64_t>(uint64_t(h.biWidth), h.biBitCount);
    if (!bits || *bits > (uint64_t(1) << 40))
        return 0;
    return static_cast<size_t>((*bits + 31) / 32 * 4);
}

bool IsDibViewValid(const DibView& dib)
{
    if (!dib.header || !dib.bits)
        return false;
    const BITMAPINFOHEADER& h = *dib.header;
    // A positive height means bottom-up rows and a negative one top-down; INT32_MIN is refused
    // because std::abs of it overflows.
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1)
        return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 24:
        if (h.biCompression != BI_RGB)
            return false;
        break;
    case 16: case 32:
        if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
            return false;
        break;
    default: return false;
    }
    if (h.biCompression == BI_BITFIELDS && (!dib.colors || dib.colorsSize < 3 * sizeof(DWORD)))
        return false;
    if (h.biBitCount <= 8) {
        auto need = checked::Mul<uint64_t>(uint64_t(ColorCount(h)), sizeof(RGBQUAD));
        if (!dib.colors || !need || dib.colorsSize < *need)
            return false;
    }
    const size_t stride = DibStride(h);
    auto total = checked::Mul<uint64_t>(stride, uint64_t(std::abs(h.biHeight)));
    return stride && total && dib.bitsSize >= *total && *total <= uint64_t(INT32_MAX);
}

QImage DibStorageImage(const DibView& dib)
{
    if (!IsDibViewValid(dib))
        return QImage();
    const BITMAPINFOHEADER& h = *dib.header;
    const int width = h.biWidth;
    const int height = std::abs(h.biHeight);
    const qsizetype stride = qsizetype(DibStride(h));
    const auto* bits = static_cast<const uchar*>(dib.bits);
    const Masks masks = GetMasks(dib);

    // Each format matched here returns an image over the caller's bits; 4 bits and masks other
    // than those tested break out to the conversion below.
    switch (h.biBitCount) {
    case 1: {
        // DIB 1-bit rows put the leftmost pixel in the high bit, as Format_Mono does.
        QImage image(bits, width, height, stride, QImage::Format_Mono);
        image.setColorTable(ColorTable(dib));
        return image;
    }
    case 8: {
        QImage image(bits, width, height, stride, QImage::Format_Indexed8);
        image.setColorTable(ColorTable(dib));
        return image;
    }
    // DIB 24-bit pixels are stored blue, green, red, the byte order of Format_BGR888.
    case 24: return QImage(bits, width, height, stride, QImage::Format_BGR888);
    case 16:
        if (masks.red == 0x7C00 && masks.green == 0x03E0 && masks.blue == 0x001F)
            return QImage(bits, width, height, stride, QImage::Format_RGB555);
        if (masks.red == 0xF800 && masks.green == 0x07E0 && masks.blue == 0x001F)
            return QImage(bits, width, height, stride, QImage::Format_RGB16);
        break;
    case 32:
        if (masks.red == 0xFF0000 && masks.green == 0x00FF00 && masks.blue == 0x0000FF)
            return QImage(bits, width, height, stride, QImage::Format_RGB32);
        break;
    default: break;
    }

    // Layouts Qt does not have (4 bits, unusual masks): converted pixel by pixel.
    QImage image(width, height, QImage::Format_RGB32);
    const QList<QRgb> table = h.biBitCount <= 8 ? ColorTable(dib) : QList<QRgb>();
    for (int y = 0; y < height; ++y) {
        const uchar* row = bits + y * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (h.biBitCount == 4) {
                // Two pixels per byte, left one in the high nibble: x = 3 reads the low nibble of
                // row[1].
                const int index = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
                // An index past a short colour table, such as 12 with biClrUsed 10, is drawn
                // black.
                out[x] = index < table.size() ? table[index] : qRgb(0, 0, 0);
            } else {
                // Only 16 and 32 bits reach here; 16-bit pixels are put together low byte first.
                DWORD v = 0;
                if (h.biBitCount == 16)
                    v = DWORD(row[2 * x]) | DWORD(row[2 * x + 1]) << 8;
                else
                    std::memcpy(&v, row + 4 * x, 4);
                out[x] = qRgb(Scale(v, masks.red), Scale(v, masks.green), Scale(v, masks.blue));
            }
        }
    }
    return image;
}

// Row 0 of the result is the top of the picture: with a positive height the stored rows are
// bottom-up, so the RGB32 image is mirrored vertically.
QImage DibToImage(const DibView& dib)
{
    QImage storage = DibStorageImage(dib);
    if (storage.isNull())
        return storage;
    QImage copy = storage.convertToFormat(QImage::Format_RGB32);
    if (dib.header->biHeight > 0)
        copy = copy.mirrored(false, true);
    return copy;
}

// The view and the painter are checked before the raster operation; only SRCCOPY, SRCPAINT, SRCAND
// and SRCINVERT pass.
bool PaintDib(CDC& dc, const RECT& dest, const RECT& source, const DibView& dib, DWORD rop)
{
    const QImage storage = DibStorageImage(dib);
    QPainter* painter = dc.GetPainter();
    if (storage.isNull() || !painter)
        return false;
    if (rop != SRCCOPY && rop != SRCPAINT && rop != SRCAND && rop != SRCINVERT)
        return false;
    const int height = storage.height();
    RECT src = source;
    // With height 100, picture rows 10 to 30 are read as stored rows 70 to 90.
    if (dib.header->biHeight > 0) {
        // Bottom-up: picture row y is stored row height - 1 - y. Draw the stored rows upside
        // down instead of copying the bits.
        src = RECT{source.left, height - source.bottom, source.right, height - source.top};
        const QTransform saved = painter->worldTransform();
        // The flip y' = top + bottom - y maps the destination rectangle onto itself upside down:
        // with top 5 and bottom 25, y 5 goes to 25 and 25 goes to 5.
        QTransform flip = QTransform::fromTranslate(0, dest.top + dest.bottom);
        flip.scale(1, -1);
        // flip * saved applies the flip first, in logical units, then the existing transform; the
        // saved transform is put back after the single draw.
        painter->setWorldTransform(flip * saved);
        dc.DrawImage(dest, storage, QRect(src.left, src.top, src.Width(), src.Height()), rop);
        painter->setWorldTransform(saved);
        return true;
    }
    dc.DrawImage(dest, storage, QRect(src.left, src.top, src.Width(), src.Height()), rop);
    return true;
}
