// The drawing context over QPainter: pixel rules, raster operations, mapping, text, DIBs.
#include "platform/gui/DC.h"
#include "platform/gui/DibPaint.h"

#include <QFontInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Pure white as a COLORREF; a fresh Canvas holds only this value, so any pixel that differs from
// it was drawn by the test.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A 40 by 30 RGB32 image a CDC can paint into, read back as COLORREF so results compare directly
// with the colours given to the context.
struct Canvas {
    QImage image{40, 30, QImage::Format_RGB32};
    Canvas() { image.fill(Qt::white); }
    COLORREF At(int x, int y) const
    {
        const QRgb p = image.pixel(x, y);
        // qRed, qGreen and qBlue split the stored pixel and RGB rebuilds it in the context's byte
        // order, so At(x, y) == RGB(255, 0, 0) holds for a red pixel.
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }
    int CountNot(COLORREF c) const
    {
        // Counts pixels unequal to c across the whole image; with c white it counts every pixel
        // the test drew, wherever it landed.
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += At(x, y) != c;
        return n;
    }
};

TEST(DC, LinesLeaveOutTheirEndPointAndColoursAreBGR)
{
    Canvas c;
    {
        // The context lives only inside the braces, so it is gone before the pixels are read
        // straight from the image.
        CDC dc(&c.image);
        // 0x0000FF has red in its low byte, so it is the same value as RGB(255, 0, 0), which the
        // checks below expect.
        CPen red(PS_SOLID, 1, 0x0000FF);
        dc.SelectObject(&red);
        dc.MoveTo(2, 3);
        dc.LineTo(10, 3);
        const POINT diagonal[] = {{20, 0}, {25, 5}};
        dc.Polyline(diagonal, 2);
    }
    EXPECT_EQ(c.At(2, 3), RGB(255, 0, 0));
    EXPECT_EQ(c.At(9, 3), RGB(255, 0, 0));
    EXPECT_EQ(c.At(10, 3), kWhite);
    EXPECT_EQ(c.At(24, 4), RGB(255, 0, 0));
    EXPECT_EQ(c.At(25, 5), kWhite);
    // The horizontal line covers x 2 to 9, 8 pixels, and the diagonal (20,0) to (24,4), 5 pixels;
    // neither end point is drawn, and nothing else may differ from white.
    EXPECT_EQ(c.CountNot(kWhite), 8 + 5);
}

TEST(DC, XorPenTwiceRestoresAndJointsAreDrawnOnce)
{
    Canvas c;
    // A fill that is not white, so XOR with white changes every channel: 10, 200, 30 becomes 245,
    // 55, 225.
    c.image.fill(QColor(10, 200, 30));
    const QImage before = c.image.copy();
    {
        CDC dc(&c.image);
        CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
        dc.SelectObject(&pen);
        dc.SetROP2(R2_XORPEN);
        const POINT box[] = {{5, 5}, {15, 5}, {15, 12}, {5, 12}, {5, 5}};
        // The box ends at its start point; with end points left out, each corner, (5,5) included,
        // is drawn once, where a second pass would have put back the original colour.
        dc.Polyline(box, 5);
        EXPECT_EQ(dc.GetPixel(15, 5), RGB(245, 55, 225)); // the corner was inverted exactly once
        // XOR is its own inverse, so drawing the same box again must give the untouched image back
        // pixel for pixel.
        dc.Polyline(box, 5);
    }
    EXPECT_EQ(c.image, before);
}

TEST(DC, RectangleFillsInsideThePenAndEllipseStaysInItsBox)
{
    Canvas c;
    {
        CDC dc(&c.image);
        CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
        CBrush brush(RGB(0, 255, 0));
        dc.SelectObject(&pen);
        dc.SelectObject(&brush);
        // With the pen the outline spans x 2 to 7 and y 2 to 5, right and bottom one pixel inside
        // the given coordinates, and the brush fills inside it.
        dc.Rectangle(2, 2, 8, 6);
        dc.SelectStockObject(NULL_PEN);
        dc.Rectangle(20, 2, 24, 6); // without a pen: one pixel less right and bottom
        // The ellipse's box ends at x 12; the loop below checks that no pixel at x 12 to 17 is
        // touched on any row.
        dc.Ellipse(2, 10, 12, 20);
    }
    EXPECT_EQ(c.At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(c.At(7, 5), RGB(0, 0, 0));
    EXPECT_EQ(c.At(8, 5), kWhite);
    EXPECT_EQ(c.At(3, 3), RGB(0, 255, 0));
    EXPECT_EQ(c.At(22, 4), RGB(0, 255, 0));
    EXPECT_EQ(c.At(23, 4), kWhite);
    EXPECT_EQ(c.At(7, 15), RGB(0, 255, 0));
    for (int y = 0; y < 30; ++y)
        for (int x = 12; x < 18; ++x)
            ASSERT_EQ(c.At(x, y), kWhite) << x << "," << y;
}

TEST(DC, MappingScalesDrawingAndClipStaysInDevicePixels)
{
    Canvas c;
    CDC dc(&c.image);
    // Window extent 100 against viewport 20 scales logical units by 1/5, and the viewport origin
    // shifts by (10, 5): logical (50, 50) becomes 50/5+10 = 20 and 50/5+5 = 15.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(20, 20);
    dc.SetViewportOrg(10, 5);
    POINT p{50, 50};
    dc.LPtoDP(&p);
    EXPECT_EQ(p, (POINT{20, 15}));
    CRgn clip;
    // The region is given in device pixels and is not scaled by the mapping.
    clip.CreateRectRgn(0, 0, 15, 30);
    dc.SelectClipRgn(&clip);
    // Logical 0 to 100 maps to device x 10 to 30 and y 5 to 25, cut by the clip at x 15.
    dc.FillSolidRect(RECT{0, 0, 100, 100}, RGB(0, 0, 255));
    RECT box{};
    dc.GetClipBox(&box);
    // The device clip 0..15 by 0..30 mapped back to logical units: (0-10)*5 = -50, (0-5)*5 = -25,
    // (15-10)*5 = 25, (30-5)*5 = 125.
    EXPECT_EQ(box, (RECT{-50, -25, 25, 125}));
    // Logical (0, 0) is device (10, 5), the filled rectangle's top-left corner.
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 255));
    // Back to one logical unit per pixel at the origin, so the next reads are in device pixels.
    dc.SetMapMode(MM_TEXT);
    dc.SetViewportOrg(0, 0);
    EXPECT_EQ(dc.GetPixel(14, 10), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(15, 10), kWhite); // outside the clip
    EXPECT_EQ(dc.GetPixel(9, 10), kWhite);  // outside the filled rectangle
}

TEST(DC, JapaneseFaceMapsToInstalledGothicAndDrawsGlyphs)
{
    CFont font;
    // The face is named in full-width characters; the check below shows which installed family it
    // resolves to.
    ASSERT_TRUE(font.CreateFont(-16, FW_NORMAL, "ＭＳ ゴシック"));
    EXPECT_EQ(QFontInfo(font.ToQFont()).family(), QStringLiteral("IPAGothic"));
    LOGFONTA lf{};
    lf.lfHeight = -16;
    std::memcpy(lf.lfFaceName, "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", 15); // cp932 bytes
    CFont stored;
    // The same size requested through a LOGFONTA whose face name is given as stored bytes; it
    // resolves to a different installed family than the CreateFont path above.
    stored.CreateFontIndirect(lf);
    EXPECT_EQ(QFontInfo(stored.ToQFont()).family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(0, std::memcmp(&stored.GetLogFont(), &lf, sizeof lf)); // kept byte for byte

    Canvas c;
    CDC dc(&c.image);
    dc.SelectObject(&font);
    // Transparent mode leaves the background white, so the count below counts only glyph ink.
    dc.SetBkMode(TRANSPARENT);
    RECT r{0, 0, 40, 30};
    // DrawText returns the height of the drawn text, at least the font's 16 pixels.
    const int height = dc.DrawText("画像", &r, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_GE(height, 16);
    EXPECT_GT(c.CountNot(kWhite), 20);
    const SIZE extent = dc.GetTextExtent("画像");
    EXPECT_EQ(extent.cx, 32); // two full-width glyphs of 16 pixels
    RECT calc{0, 0, 0, 0};
    // With DT_CALCRECT the text is measured, not drawn, and the empty rectangle's right edge grows
    // to the text's width.
    dc.DrawText("画像", &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, 32);
}

// Word breaking in edit-control mode: lines break between words, and a word longer than the
// line breaks at the line's end; plain word breaking leaves such a word whole, past the line.
// The gothic face draws each ASCII letter 8 pixels wide, so a 100-pixel line holds 12.
TEST(DC, EditControlWordBreakBreaksAWordLongerThanTheLine)
{
    CFont font;
    ASSERT_TRUE(font.CreateFont(-16, FW_NORMAL, "ＭＳ ゴシック"));
    CDC measure;
    measure.SelectObject(&font);
    constexpr UINT kEdit = DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK;
    // Lays text out in a 100-pixel-wide rectangle without drawing; the rectangle comes back with
    // the text's right edge and height.
    const auto calc = [&](const std::string& text, UINT format) {
        RECT r{0, 0, 100, 0};
        measure.DrawText(text, &r, format | DT_CALCRECT);
        return r;
    };
    // A guard for the cases below: at any other letter width their line counts would no longer
    // hold.
    ASSERT_EQ(calc(std::string(12, 'W'), kEdit).right, 96);
    // The height of n one-letter lines joined by line breaks, so each case's height is compared as
    // a line count rather than in pixels.
    const auto linesHigh = [&](int lines) {
        std::string text = "W";
        for (int i = 1; i < lines; ++i)
            text += "\nW";
        return calc(text, kEdit).Height();
    };
    struct Case {
        const char* name;
        std::string text;
        UINT format;
        int lines;
        bool fits;
    } cases[] = {
        {"one long word", std::string(40, 'W'), kEdit, 4, true},
        {"a short word keeps its own line", "aaaa " + std::string(25, 'b'), kEdit, 4, true},
        {"words that fit break between words", "aaaa bbbb cccc", kEdit, 2, true},
        {"a line break before the long word", "aaaa\n" + std::string(30, 'b'), kEdit, 4, true},
        {"spaces where the line breaks", "aaaa bbbb" + std::string(10, ' ') + std::string(30, 'c'), kEdit, 4, true},
        {"plain word break leaves the word whole", std::string(40, 'W'), kEdit & ~DT_EDITCONTROL, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const RECT r = calc(k.text, k.format);
        EXPECT_EQ(r.Height(), linesHigh(k.lines));
        // fits checks whether the measured right edge stays within the 100-pixel line.
        EXPECT_EQ(r.right <= 100, k.fits) << r.right;
    }

    // Drawn: nothing past the line's end, and the word's last letters on the fourth line.
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    RECT box{0, 0, 100, 120};
    // The drawn height must match four lines, as measured for the first case.
    EXPECT_EQ(dc.DrawText(std::string(40, 'W'), &box, kEdit), linesHigh(4));
    int past = 0, fourth = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool ink = image.pixel(x, y) != qRgb(255, 255, 255);
            past += ink && x >= 100;
            // Ink between the third and fourth lines' bottom edges belongs to the fourth line
            // only.
            fourth += ink && y >= linesHigh(3) && y < linesHigh(4);
        }
    EXPECT_EQ(past, 0);
    EXPECT_GT(fourth, 20);
}

TEST(DC, MonochromeBlitsUseTheContextColours)
{
    CBitmap colour;
    // Four pixels, the first set to the background colour given below and the second to another
    // colour.
    colour.CreateBitmap(4, 1);
    colour.GetImage().setPixel(0, 0, qRgb(1, 2, 3));
    colour.GetImage().setPixel(1, 0, qRgb(200, 200, 200));
    CBitmap mask;
    mask.CreateBitmap(4, 1, true);
    CDC colourDC, maskDC;
    colourDC.SelectObject(&colour);
    maskDC.SelectObject(&mask);
    colourDC.SetBkColor(RGB(1, 2, 3));
    // Copying colour into the mask compares each pixel with the source context's background
    // colour: equal becomes white, the rest black.
    maskDC.BitBlt(0, 0, 4, 1, &colourDC, 0, 0, SRCCOPY);
    EXPECT_EQ(maskDC.GetPixel(0, 0), kWhite); // background colour became white
    EXPECT_EQ(maskDC.GetPixel(1, 0), RGB(0, 0, 0));
    Canvas c;
    CDC dc(&c.image);
    dc.SetTextColor(RGB(255, 0, 0));
    dc.SetBkColor(RGB(0, 0, 255));
    // Copying the mask into a colour context turns white into its background colour and black into
    // its text colour, so (0,0) is blue and (1,0) red.
    dc.BitBlt(0, 0, 2, 1, &maskDC, 0, 0, SRCCOPY);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(255, 0, 0));
}

// ---- DIBs ----------------------------------------------------------------------------------

struct DibCase {
    // One 2 by 2 bottom-up DIB and the colours expected at three of its corners once painted the
    // right way up.
    const char* name;
    WORD bitCount;
    DWORD compression;
    std::vector<BYTE> table; // colour table or masks
    std::vector<BYTE> bits;  // 2 x 2 pixels, bottom-up
    COLORREF topLeft, topRight, bottomLeft;
};

TEST(DibPaint, BottomUpLayoutsPaintTheRightWayUp)
{
    const std::vector<BYTE> palette{0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    // Rows are padded to four bytes: two 8-bit pixels take 2 bytes plus 2 of padding, 8 for both
    // rows; two 24-bit pixels take 6 plus 2, 16 for both rows.
    const DibCase cases[] = {
        {"8 bit", 8, BI_RGB, palette, {2, 3, 0, 0, 1, 0, 0, 0}, RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 255, 0)},
        {"4 bit", 4, BI_RGB, palette, {0x23, 0, 0, 0, 0x10, 0, 0, 0}, RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 255, 0)},
        {"1 bit", 1, BI_RGB, {0, 0, 0, 0, 255, 255, 255, 0}, {0x00, 0, 0, 0, 0x80, 0, 0, 0}, kWhite, RGB(0, 0, 0), RGB(0, 0, 0)},
        {"24 bit", 24, BI_RGB, {}, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 9, 9, 9, 0, 0}, RGB(255, 0, 0), RGB(9, 9, 9), RGB(0, 0, 255)},
        {"565", 16, BI_BITFIELDS, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, {0x1F, 0, 0, 0, 0, 0xF8, 0, 0}, RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 0, 255)},
        {"555", 16, BI_RGB, {}, {0x1F, 0, 0, 0, 0, 0x7C, 0, 0}, RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 0, 255)},
        {"32 bit", 32, BI_RGB, {}, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0}, RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
        {"odd masks", 32, BI_BITFIELDS, {0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0}, RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 0)},
    };
    for (const DibCase& t : cases) {
        SCOPED_TRACE(t.name);
        BITMAPINFOHEADER h;
        h.biWidth = 2;
        h.biHeight = 2;
        h.biBitCount = t.bitCount;
        h.biCompression = t.compression;
        // Only the palette formats get a table size: 2 entries for 1 bit and 4 for 4 and 8 bits,
        // matching the 8- and 16-byte tables given.
        h.biClrUsed = t.bitCount <= 8 ? 2 + 2 * (t.bitCount > 1) : 0;
        DibView dib{&h, t.table.data(), t.table.size(), t.bits.data(), t.bits.size()};
        ASSERT_TRUE(IsDibViewValid(dib));
        Canvas c;
        CDC dc(&c.image);
        // Source 2x2 into destination 4..8: each source pixel covers 2x2 device pixels, so (4,4),
        // (7,5) and (5,7) fall in the top-left, top-right and bottom-left pixels, and (8,8) lies
        // past the destination.
        ASSERT_TRUE(PaintDib(dc, RECT{4, 4, 8, 8}, RECT{0, 0, 2, 2}, dib)); // stretched 2x
        EXPECT_EQ(dc.GetPixel(4, 4), t.topLeft);
        EXPECT_EQ(dc.GetPixel(7, 5), t.topRight);
        EXPECT_EQ(dc.GetPixel(5, 7), t.bottomLeft);
        EXPECT_EQ(dc.GetPixel(8, 8), kWhite);
        // Masking with 0xFFFFFF ignores alpha, so only the colour channels of the converted image
        // are compared.
        EXPECT_EQ(DibToImage(dib).pixel(0, 0) & 0xFFFFFF, qRgb(GetRValue(t.topLeft), GetGValue(t.topLeft), GetBValue(t.topLeft)) & 0xFFFFFF);
    }
}

TEST(DibPaint, RefusesViewsThatDoNotHoldTheirPixels)
{
    BITMAPINFOHEADER h;
    h.biWidth = 3;
    h.biHeight = -2; // top-down
    h.biBitCount = 24;
    // Three 24-bit pixels take 9 bytes, padded to a 12-byte row; two rows need exactly 24.
    std::vector<BYTE> bits(24, 0x80);
    DibView dib{&h, nullptr, 0, bits.data(), bits.size()};
    EXPECT_TRUE(IsDibViewValid(dib));
    dib.bitsSize = 23; // one row of 12 bytes short by one
    EXPECT_FALSE(IsDibViewValid(dib));
    Canvas c;
    CDC dc(&c.image);
    // An invalid view paints nothing; the canvas stays all white.
    EXPECT_FALSE(PaintDib(dc, RECT{0, 0, 3, 2}, RECT{0, 0, 3, 2}, dib));
    EXPECT_EQ(c.CountNot(kWhite), 0);
    h.biBitCount = 8; // needs a colour table
    dib.bitsSize = bits.size();
    EXPECT_FALSE(IsDibViewValid(dib));
    h.biBitCount = 24;
    // At 24 bits a row of this width would take over 6 GB, far past 32 bits and the 24 bytes
    // given.
    h.biWidth = 0x7FFFFFFF; // stride overflow guard
    EXPECT_FALSE(IsDibViewValid(dib));
}

} // namespace
