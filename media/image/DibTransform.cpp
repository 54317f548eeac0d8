// Operations of CDib that build a new picture: rotation, palette and monochrome diffusion,
// scaling, blending and cut-outs.
#include <algorithm>
#include <cstring>

#include "media/image/AppPalette.h"
#include "media/image/Dib.h"
#include "media/image/ImageBuffer.h"
#include "media/image/Resample.h"

BOOL CDib::Rotate(int degrees)
{
    if (!IsValid())
        return FALSE;
    if (degrees % 360 == 0)
        return TRUE;
    // The DIB's rows are a bottom-up image buffer's rows, so the buffer's kernel serves both.
    CImageBuffer image;
    // The DIB's rows are copied into a bottom-up heap buffer, and that buffer is what gets
    // rotated.
    if (!image.Create(kStorageHeap, GetSize(), GetImageType(), 1, m_bits.data()))
        return FALSE;
    image.Rotate(degrees);
    // Rotation may swap width and height. The single memcpy below is valid only when the buffer's
    // stride equals the DIB row size; otherwise FALSE is returned and the DIB keeps its old
    // picture.
    if (!image.IsValid() || image.GetStride() != DibRowBytes(image.GetWidth(), GetBitCount()))
        return FALSE;
    BITMAPINFOHEADER h = m_header;
    h.biWidth = image.GetWidth();
    h.biHeight = image.GetHeight();
    // A copy of the table is passed, so Allocate reads from a vector other than m_colors. Passing
    // false leaves the rows uncleared, since memcpy overwrites every byte.
    std::vector<RGBQUAD> colors = m_colors;
    if (!Allocate(h, colors.data(), static_cast<int>(colors.size()), false))
        return FALSE;
    std::memcpy(m_bits.data(), image.GetBits(), m_bits.size());
    return TRUE;
}

BOOL CDib::ConvertToAppPalette(CDib& out) const
{
    if (!IsValid() || &out == this || !out.Create(GetSize(), 8, nullptr, GetStockColorTable(256)))
        return FALSE;
    const RGBQUAD* pal = out.GetColorTable();
    const int w = m_header.biWidth, h = m_header.biHeight;
    // Two error rows with a guard entry on each side.
    std::vector<int32_t> rowA((w + 2) * 3), rowB((w + 2) * 3);
    int32_t* cur = rowA.data();
    int32_t* next = rowB.data();
    ExpandRowToRgb(0, cur + 3);
    for (int s = 0; s < h; ++s) {
        std::fill(next, next + (w + 2) * 3, 0);
        if (s + 1 < h)
            ExpandRowToRgb(s + 1, next + 3);
        // Stored row s is written to stored row s of out, so both images share one row order.
        uint8_t* dst = out.m_bits.data() + static_cast<size_t>(s) * out.m_stride;
        for (int x = 0; x < w; ++x) {
            int32_t* v = cur + 3 * (x + 1);
            const int index = MapRgbToAppPalette(v[0], v[1], v[2]);
            dst[x] = static_cast<uint8_t>(index);
            const int entry[3] = {pal[index].rgbRed, pal[index].rgbGreen, pal[index].rgbBlue};
            for (int c = 0; c < 3; ++c) {
                // The error is spread 7/16 to the right, 3/16 below-left, 5/16 below and 1/16
                // below-right. next is offset by one entry, so next[3 * x] is the pixel below and
                // to the left. For example, an error of 16 << 16 adds 7, 3, 5 and 1 (each << 16).
                const int32_t err = v[c] - (entry[c] << 16);
                v[3 + c] += (err * 7) >> 4;
                next[3 * x + c] += (err * 3) >> 4;
                next[3 * (x + 1) + c] += (err * 5) >> 4;
                next[3 * (x + 2) + c] += err >> 4;
            }
        }
        // The old current row becomes next and is zeroed at the top of the following pass.
        std::swap(cur, next);
    }
    return TRUE;
}

BOOL CDib::ConvertToMonochrome(CDib& out) const
{
    if (!IsValid() || &out == this || !out.Create(GetSize(), 1, nullptr, GetStockColorTable(2), RGB(255, 255, 255)))
        return FALSE;
    const int w = m_header.biWidth, h = m_header.biHeight;
    std::vector<int32_t> rowA(w + 2), rowB(w + 2);
    int32_t* cur = rowA.data();
    int32_t* next = rowB.data();
    ExpandRowToGrey(0, cur + 1);
    for (int s = 0; s < h; ++s) {
        std::fill(next, next + w + 2, 0);
        if (s + 1 < h)
            ExpandRowToGrey(s + 1, next + 1);
        for (int x = 0; x < w; ++x) {
            const int32_t v = cur[x + 1];
            // A grey of 200 turns white and carries an error of -55 << 16. Unlike the palette
            // version, the edges are tested explicitly instead of relying on guard entries.
            const bool white = FixedToByte(v) >= 128;
            // SetPixelIndex counts rows from the top, so stored row s is picture row h - 1 - s.
            out.SetPixelIndex(x, h - 1 - s, white ? 1 : 0);
            const int32_t err = v - ((white ? 255 : 0) << 16);
            if (x + 1 < w)
                cur[x + 2] += (err * 7) >> 4;
            if (s + 1 < h) {
                if (x > 0)
                    next[x] += (err * 3) >> 4;
                next[x + 1] += (err * 5) >> 4;
                if (x + 1 < w)
                    next[x + 2] += err >> 4;
            }
        }
        std::swap(cur, next);
    }
    return TRUE;
}

BOOL CDib::Stretch(CDib& out, SIZE size, bool bicubic) const
{
    if (!IsValid() || &out == this || GetBitCount() != 24 || !out.Create(size, 24))
        return FALSE;
    const RECT src{0, 0, m_header.biWidth, m_header.biHeight}, dst{0, 0, size.cx, size.cy};
    try {
        if (bicubic)
            return ResampleBicubic(m_bits.data(), out.m_bits.data(), GetSize(), size, src, dst, m_stride,
                                   out.m_stride, 3, 8);
        return ResampleAverage(m_bits.data(), out.m_bits.data(), 1, 1, GetSize(), size, src, dst,
                               m_stride, out.m_stride, 3, 8);
    } catch (const std::bad_alloc&) {
        out.Destroy();
        return FALSE;
    }
}

BOOL CDib::StretchBicubic(CDib& out, SIZE size) const { return Stretch(out, size, true); }
BOOL CDib::StretchAverage(CDib& out, SIZE size) const { return Stretch(out, size, false); }

BOOL CDib::BlendFrom(const CDib& source, RECT rect, const CDib& weight, POINT offset)
{
    if (!IsValid() || !source.IsValid() || !weight.IsValid() || GetBitCount() != 24 ||
        source.GetBitCount() != 24)
        return FALSE;
    rect = IntersectRects(rect, RECT{0, 0, m_header.biWidth, m_header.biHeight});
    rect = IntersectRects(rect, RECT{0, 0, source.m_header.biWidth, source.m_header.biHeight});
    if (rect.IsEmpty())
        return FALSE;
    // The weight is read relative to the rectangle's top-left corner plus offset. Positions where
    // it has no pixel are skipped and keep their bytes. Weights are taken as R, G, B and applied
    // to bytes 0, 1, 2 of each pixel.
    for (int y = rect.top; y < rect.bottom; ++y) {
        uint8_t* dst = GetRow(y);
        const uint8_t* src = source.GetRow(y);
        for (int x = rect.left; x < rect.right; ++x) {
            const COLORREF wc = weight.GetPixel(x - rect.left + offset.x, y - rect.top + offset.y);
            if (wc == kDibNoPixel)
                continue;
            const int weights[3] = {GetRValue(wc), GetGValue(wc), GetBValue(wc)};
            for (int c = 0; c < 3; ++c)
                dst[3 * x + c] = static_cast<uint8_t>(BlendChannel(src[3 * x + c], dst[3 * x + c], weights[c]));
        }
    }
    return TRUE;
}

BOOL CDib::CreateFromRect(const CDib& source, RECT destination, RECT sourceRect, int bitCount)
{
    if (!source.IsValid() || &source == this)
        return FALSE;
    const int W = destination.Width(), H = destination.Height();
    sourceRect = IntersectRects(sourceRect, RECT{0, 0, source.m_header.biWidth, source.m_header.biHeight});
    if (W <= 0 || H <= 0 || sourceRect.IsEmpty())
        return FALSE;
    const int bits = bitCount == 0 ? source.GetBitCount() : bitCount;
    const bool same = bits == source.GetBitCount();
    if (!same && bits != 24 && bits != 32)
        return FALSE;
    const RGBQUAD* table = same && source.HasColorTable() ? source.GetColorTable() : nullptr;
    // The 16-bit layout goes through Allocate with the source's masks, and its rows start zeroed.
    if (same && source.GetBitCount() == 16) {
        // Keep the 16-bit layout (and its masks) as it is.
        BITMAPINFOHEADER h = source.m_header;
        h.biWidth = W;
        h.biHeight = H;
        if (!Allocate(h, source.m_colors.data(), static_cast<int>(source.m_colors.size())))
            return FALSE;
    } else if (!Create(SIZE{W, H}, bits, nullptr, table)) {
        return FALSE;
    }
    const int sw = sourceRect.Width(), sh = sourceRect.Height();
    const int pixelBits = bits;
    for (int y = 0; y < H; ++y) {
        // Nearest-neighbour lookup with 64-bit products. For example, sw = 3 and W = 6 give source
        // offsets 0, 0, 1, 1, 2, 2.
        const int sy = sourceRect.top + static_cast<int>(static_cast<int64_t>(y) * sh / H);
        const uint8_t* srcRow = source.GetRow(sy);
        uint8_t* dstRow = GetRow(y);
        for (int x = 0; x < W; ++x) {
            const int sx = sourceRect.left + static_cast<int>(static_cast<int64_t>(x) * sw / W);
            if (!same) {
                // For a converted pixel, GetPixel's colour is written as B, G, R into 3- or 4-byte
                // pixels. A fourth byte stays as Create filled it.
                const COLORREF c = source.GetPixel(sx, sy);
                const int bpp = bits / 8;
                dstRow[x * bpp] = GetBValue(c);
                dstRow[x * bpp + 1] = GetGValue(c);
                dstRow[x * bpp + 2] = GetRValue(c);
            } else if (pixelBits >= 8) {
                std::memcpy(dstRow + x * (pixelBits / 8), srcRow + sx * (pixelBits / 8), pixelBits / 8);
            } else {
                // Sub-byte pixels are copied bit by bit and each target bit is set or cleared,
                // since Create filled the rows beforehand.
                for (int b = 0; b < pixelBits; ++b) {
                    const int from = sx * pixelBits + b, to = x * pixelBits + b;
                    const uint8_t bit = static_cast<uint8_t>(0x80 >> (to & 7));
                    if (srcRow[from >> 3] & (0x80 >> (from & 7)))
                        dstRow[to >> 3] |= bit;
                    else
                        dstRow[to >> 3] &= static_cast<uint8_t>(~bit);
                }
            }
        }
    }
    return TRUE;
}
