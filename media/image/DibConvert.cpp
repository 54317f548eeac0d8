/*
 * Turns image-buffer pictures into DIBs and into B, G, R buffers. GetDibBitCount and
 * GetDibColorCount map the image's type to a DIB bit count and table size, and the row sizes,
 * header and palette follow from them. CopyImageRowToDib puts one image row into DIB byte order,
 * CopyImageToDibBits stacks such rows bottom-up, and CreateDibFromImageRect lets the DIB allocate
 * through CreateForRows and then fills it that way. CreateDibSharingImage first tries to hand the
 * image's mapping pages to the DIB and copies only when that is not possible. ConvertImageToBgr24
 * runs the same row copier and then widens each DIB row to three bytes per pixel.
 */
#include "media/image/DibConvert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "media/image/Dib.h"
#include "media/image/ImageBuffer.h"

namespace {

// Dots per inch times this gives pixels per metre: 96 dpi gives 3779.5, which FillDibHeader
// truncates to 3779.
constexpr double kInchesPerMetre = 39.37007874015747;

// Index value of pixel x in a row of n-bit samples, most significant bits first.
int PackedIndex(const uint8_t* row, int64_t x, int n)
{
    // Reads n bits one at a time from bit position x * n, taking bit 7 of each byte first; for
    // example n = 4 and x = 3 reads bits 12 to 15, which is the low nibble of byte 1.
    int v = 0;
    for (int b = 0; b < n; ++b) {
        const int64_t at = x * n + b;
        v = (v << 1) | ((row[at >> 3] >> (7 - (at & 7))) & 1);
    }
    return v;
}

// One DIB row of `width` pixels at `bits` (1, 4, 8 through the colour table, 16 as 5-5-5
// words, 24 as it is) to B, G, R.
void DibRowToBgr(const uint8_t* dib, int64_t width, int bits, const RGBQUAD* table, uint8_t* out)
{
    for (int64_t x = 0; x < width; ++x, out += 3) {
        if (bits == 24) {
            std::memcpy(out, dib + 3 * x, 3);
        } else if (bits == 16) {
            // The two bytes form a little-endian word with blue in bits 0-4, green in bits 5-9 and
            // red in bits 10-14. Each channel is moved to the top of its byte, so the word 0x7FFF
            // gives 248 in every channel.
            const unsigned v = dib[2 * x] | (dib[2 * x + 1] << 8);
            out[0] = static_cast<uint8_t>((v << 3) & 0xF8);
            out[1] = static_cast<uint8_t>((v >> 2) & 0xF8);
            out[2] = static_cast<uint8_t>((v >> 7) & 0xF8);
        } else {
            // The sample is a table index of up to 2^bits - 1, so the table must hold that many
            // entries.
            const RGBQUAD& q = table[PackedIndex(dib, x, bits)];
            out[0] = q.rgbBlue;
            out[1] = q.rgbGreen;
            out[2] = q.rgbRed;
        }
    }
}

void CmykRowToBgr(const uint8_t* cmyk, int64_t width, uint8_t* out)
{
    for (int64_t x = 0; x < width; ++x, cmyk += 4, out += 3) {
        // C, M and Y are each inverted and then scaled by the inverted K. Because of cmyk[2 - c],
        // Y becomes blue and C becomes red. For example, C = M = Y = 0 with K = 128 gives 255 *
        // 127 / 255 = 127 in every channel.
        const int white = 255 - cmyk[3];
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<uint8_t>((255 - cmyk[2 - c]) * white / 255);
    }
}

} // namespace

// The tests run in order, so a type caught by an earlier test never reaches the final 8-bit range.
// A type outside 1..18 gives 0, and callers read 0 as having no DIB form.
int GetDibBitCount(const CImageBuffer& image)
{
    const ImageType t = image.GetImageType();
    if (t == 1) return 1;
    if (t >= 2 && t <= 4) return 4;
    if (t == 9 || t == 15) return 16;
    if ((t >= 11 && t <= 13) || (t >= 16 && t <= 18)) return 24;
    if (t >= 1 && t <= 18) return 8;
    return 0;
}

// The sizes follow GetDibBitCount: the types it gives 1, 4 or 8 bits get 2, 16 or 256 entries, and
// the 16- and 24-bit types and all other types get none.
int GetDibColorCount(const CImageBuffer& image)
{
    const ImageType t = image.GetImageType();
    if (t == 1) return 2;
    if (t >= 2 && t <= 4) return 16;
    if ((t >= 5 && t <= 8) || t == 10 || t == 14) return 256;
    return 0;
}

// Rounds width times bits up to whole 32-bit words, in bytes. For example, 5 pixels at 24 bits are
// 120 bits, padded to 128 bits, which is 16 bytes.
int64_t CalcDibRowBytes(int64_t width, int bits)
{
    return (width * bits + 31) / 32 * 4;
}

int64_t CalcDibImageBytes(int64_t width, int64_t height, int bits)
{
    return height * CalcDibRowBytes(width, bits);
}

int64_t CalcDibSizeImage(const CImageBuffer& image)
{
    return CalcDibImageBytes(image.GetWidth(), image.GetHeight(), GetDibBitCount(image));
}

// Only the first n entries are written. The grey ramp sets entry i to (i, i, i), so a 16-entry
// ramp ends at 15, not 255. When n is 0, nothing is written.
int GetDibPalette(const CImageBuffer& image, RGBQUAD* table)
{
    const int n = GetDibColorCount(image);
    std::fill(table, table + n, RGBQUAD{});
    if (image.HasUsablePalette()) {
        image.GetPalette(table, n);
        return n;
    }
    for (int i = 0; i < n; ++i)
        table[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return n;
}

// Every field not set here stays zero, including biCompression (BI_RGB is 0) and biClrUsed.
void FillDibHeader(const CImageBuffer& image, BITMAPINFOHEADER& header)
{
    float dx, dy;
    image.GetResolution(dx, dy);
    header = BITMAPINFOHEADER{};
    header.biWidth = image.GetWidth();
    header.biHeight = image.GetHeight();
    header.biBitCount = static_cast<WORD>(GetDibBitCount(image));
    header.biSizeImage = static_cast<DWORD>(CalcDibSizeImage(image));
    header.biXPelsPerMeter = static_cast<LONG>(dx * kInchesPerMetre);
    header.biYPelsPerMeter = static_cast<LONG>(dy * kInchesPerMetre);
}

BOOL CopyImageRowToDib(const CImageBuffer& image, int first, int row, int count, uint8_t* out)
{
    // The sum is taken in 64 bits, so a large first plus count cannot wrap past the width test.
    if (!out || first < 0 || count < 0 || static_cast<int64_t>(first) + count > image.GetWidth())
        return FALSE;
    const uint8_t* src = image.GetRowPointer(row);
    if (!src)
        return FALSE;
    const int n = image.GetBitsPerPixel();
    switch (image.GetImageType()) {
    // Keeps the second byte of each two-byte sample.
    case kImageTypeGrey16:
        for (int i = 0; i < count; ++i)
            out[i] = src[2 * (first + i) + 1];
        return TRUE;
    // Inverts the first three bytes of each four-byte pixel and drops the fourth. The Rgb form is
    // read in reverse so that the output is B, G, R.
    case kImageTypeInvBgr32:
    case kImageTypeInvRgb32: {
        const bool reverse = image.GetImageType() == kImageTypeInvRgb32;
        for (int i = 0; i < count; ++i) {
            const uint8_t* p = src + 4 * (first + i);
            for (int c = 0; c < 3; ++c)
                out[3 * i + c] = static_cast<uint8_t>(~p[reverse ? 2 - c : c]);
        }
        return TRUE;
    }
    // Keeps the second byte of each two-byte channel out of six bytes per pixel, reversing the
    // channel order for the Rgb form.
    case kImageTypeBgr48:
    case kImageTypeRgb48: {
        const bool reverse = image.GetImageType() == kImageTypeRgb48;
        for (int i = 0; i < count; ++i) {
            const uint8_t* p = src + 6 * (first + i);
            for (int c = 0; c < 3; ++c)
                out[3 * i + c] = p[2 * (reverse ? 2 - c : c) + 1];
        }
        return TRUE;
    }
    case kImageTypeRgb24:
        for (int i = 0; i < count; ++i) {
            const uint8_t* p = src + 3 * (first + i);
            out[3 * i] = p[2];
            out[3 * i + 1] = p[1];
            out[3 * i + 2] = p[0];
        }
        return TRUE;
    // The output bytes are cleared first because each index is ORed in. An even pixel takes the
    // high nibble; for example, count 3 clears 2 bytes.
    case kImageType2Bit:
    case kImageType3Bit: // widened to 4-bit indices
        std::memset(out, 0, (static_cast<size_t>(count) + 1) / 2);
        for (int i = 0; i < count; ++i)
            out[i / 2] |= static_cast<uint8_t>(PackedIndex(src, first + i, n) << ((i & 1) ? 0 : 4));
        return TRUE;
    case kImageType5Bit:
    case kImageType6Bit:
    case kImageType7Bit: // widened to 8-bit indices
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<uint8_t>(PackedIndex(src, first + i, n));
        return TRUE;
    default:
        break;
    }
    // Every remaining type is already laid out as its DIB, so it is copied; a non-positive bit
    // count means there is no layout to copy.
    if (n <= 0)
        return FALSE;
    // When a sub-byte row does not start on a byte boundary, it is realigned bit by bit to bit 7
    // of out[0]. For example, 1-bit pixels with first = 3 start at bit 3, and a byte copy would
    // keep that shift.
    if (n < 8 && (static_cast<int64_t>(first) * n) % 8 != 0) {
        std::memset(out, 0, (static_cast<size_t>(count) * n + 7) / 8);
        for (int i = 0; i < count; ++i) {
            const int v = PackedIndex(src, first + i, n);
            for (int b = 0; b < n; ++b)
                if (v & (1 << (n - 1 - b)))
                    out[(static_cast<int64_t>(i) * n + b) >> 3] |= static_cast<uint8_t>(0x80 >> ((i * n + b) & 7));
        }
        return TRUE;
    }
    std::memcpy(out, src + static_cast<int64_t>(first) * n / 8, (static_cast<size_t>(count) * n + 7) / 8);
    return TRUE;
}

BOOL CopyImageToDibBits(const CImageBuffer& image, uint8_t* bits, const RECT& rect)
{
    // Image row rect.top + i goes to DIB row rows - 1 - i, so the rectangle's top row is stored
    // last. ok is ANDed so a failed row still lets the rest be copied but makes the result FALSE.
    // Padding bytes are not written here.
    const int64_t rowBytes = CalcDibRowBytes(rect.Width(), GetDibBitCount(image));
    const int rows = rect.Height();
    BOOL ok = TRUE;
    for (int i = 0; i < rows; ++i)
        ok &= CopyImageRowToDib(image, rect.left, rect.top + i, rect.Width(),
                                bits + static_cast<int64_t>(rows - 1 - i) * rowBytes);
    return ok;
}

BOOL CreateDibFromImageRect(const CImageBuffer& image, RECT rect, CDib& out)
{
    if (!image.IsValid() || GetDibBitCount(image) == 0)
        return FALSE;
    rect = IntersectRects(rect, RECT{0, 0, image.GetWidth(), image.GetHeight()});
    if (rect.IsEmpty())
        return FALSE;
    BITMAPINFOHEADER h;
    FillDibHeader(image, h);
    h.biWidth = rect.Width();
    h.biHeight = rect.Height();
    // biSizeImage is recomputed for the cut rectangle; the header from FillDibHeader holds the
    // whole image's value.
    h.biSizeImage = static_cast<DWORD>(CalcDibImageBytes(h.biWidth, h.biHeight, h.biBitCount));
    RGBQUAD table[256];
    const int entries = GetDibPalette(image, table);
    // Each table entry is 4 bytes, and a count of 0 passes no table.
    h.biClrUsed = static_cast<DWORD>(entries);
    // The rows go straight into the bitmap, whose block (kept by an emptied DIB) is used again.
    if (!out.CreateForRows(h, table, static_cast<size_t>(entries) * 4))
        return FALSE;
    // The size test makes sure the block holds exactly the rows CopyImageToDibBits writes. On any
    // failure the DIB is emptied so it is not left half-filled.
    if (out.GetBitsSize() != static_cast<size_t>(h.biSizeImage) || !CopyImageToDibBits(image, out.GetBits(), rect)) {
        out.Destroy();
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDibFromImage(const CImageBuffer& image, CDib& out)
{
    return CreateDibFromImageRect(image, RECT{0, 0, image.GetWidth(), image.GetHeight()}, out);
}

BOOL CreateDibSharingImage(const CImageBuffer& image, CDib& out)
{
    // Each condition is needed for the mapping's rows to be DIB rows byte for byte. The stride
    // test rules out padding beyond the 32-bit rounding.
    const bool sameRows = image.IsValid() && image.GetImageType() == kImageTypeBgr24 && image.GetBottomUp() == 1 &&
                          image.GetStorageMode() == kStorageMapping &&
                          image.GetStride() == CalcDibRowBytes(image.GetWidth(), 24);
    if (sameRows) {
        BITMAPINFOHEADER h;
        FillDibHeader(image, h);
        std::shared_ptr<const void> token;
        const MappingHandle mapping = image.GetMappingHandle(token);
        // The token goes to the DIB, which keeps the mapping's owner alive for as long as it views
        // the pages. If the view fails, the picture is copied instead.
        if (out.CreateOnMapping(h, nullptr, 0, mapping, std::move(token)))
            return TRUE;
    }
    return CreateDibFromImage(image, out);
}

BOOL ConvertImageToBgr24(const CImageBuffer& image, CImageBuffer& out)
{
    // out is freed first, so it is empty after any FALSE.
    out.Free();
    const bool cmyk = image.GetImageType() == kImageTypeCmyk32;
    const int bits = GetDibBitCount(image);
    if (!image.IsValid() || (bits == 0 && !cmyk))
        return FALSE;
    float dpiX = 0, dpiY = 0;
    image.GetResolution(dpiX, dpiY);
    if (!out.Create(image.GetStorageMode(), image.GetSize(), kImageTypeBgr24, image.GetBottomUp(), nullptr,
                    nullptr, dpiX, dpiY, image.GetQuality()))
        return FALSE;
    RGBQUAD table[256] = {};
    GetDibPalette(image, table);
    const int width = image.GetWidth();
    // The scratch row is sized for 32 bits per pixel, which covers the widest output of
    // CopyImageRowToDib (three bytes per pixel).
    std::vector<uint8_t> dib(static_cast<size_t>(CalcDibRowBytes(width, 32)));
    for (int y = 0; y < image.GetHeight(); ++y) {
        uint8_t* row = out.GetRowPointer(y);
        const uint8_t* src = cmyk ? image.GetRowPointer(y) : nullptr;
        if (!row || (cmyk ? !src : !CopyImageRowToDib(image, 0, y, width, dib.data()))) {
            out.Free();
            return FALSE;
        }
        if (cmyk)
            CmykRowToBgr(src, width, row);
        else
            DibRowToBgr(dib.data(), width, bits, table, row);
    }
    return TRUE;
}
