/*
 * Exercises the DIB drawing and drawing helpers on CDC contexts over in-memory Qt images, then
 * reads pixels back. Each CDC lives in its own block, so it is destroyed before the image is
 * checked.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "media/image/Dib.h"
#include "media/draw/DibDraw.h"
#include "media/draw/DrawHelpers.h"
#include "platform/gui/DC.h"
#include "platform/gui/Font.h"

namespace {

COLORREF At(const QImage& im, int x, int y)
{
    const QRgb p = im.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

CDib Gradient(int w, int h)
{
    CDib dib;
    dib.Create(SIZE{w, h}, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = dib.GetRow(y) + 3 * x;
            // Blue follows x and green follows y in steps of 20 with red fixed, so every pixel of
            // the 6 x 4 picture differs.
            p[0] = static_cast<uint8_t>(x * 20);
            p[1] = static_cast<uint8_t>(y * 20);
            p[2] = 99;
        }
    return dib;
}

TEST(DibDraw, PlainAndResampled)
{
    const CDib dib = Gradient(6, 4);
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        CDC dc(&image);
        ASSERT_TRUE(DrawDib(dc, dib, RECT{0, 0, 6, 4}, RECT{2, 3, 8, 7}));
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(At(image, 2 + x, 3 + y), dib.GetPixel(x, y)) << x << "," << y;
    // The column just right of the destination keeps the white background, so the copy was not
    // enlarged.
    EXPECT_EQ(At(image, 8, 3), RGB(255, 255, 255));

    image.fill(Qt::white);
    {
        CDC dc(&image);
        ASSERT_TRUE(DrawDibBicubic(dc, dib, RECT{1, 1, 2, 2}, RECT{0, 0, 5, 5})); // one pixel: a fill
        ASSERT_TRUE(DrawDibAveraged(dc, dib, RECT{0, 0, 6, 4}, RECT{6, 6, 18, 14}));
    }
    // Source pixel (1,1) fills destination 0..5, so (4,4) takes its colour.
    EXPECT_EQ(At(image, 4, 4), dib.GetPixel(1, 1));
    // The averaged stretch from 6 x 4 into 12 x 8 at (6,6) is expected to keep the source's corner
    // colours at both of its corners.
    EXPECT_EQ(At(image, 6, 6), dib.GetPixel(0, 0));
    EXPECT_EQ(At(image, 17, 13), dib.GetPixel(5, 3));

    CDib palette;
    ASSERT_TRUE(palette.Create(SIZE{4, 4}, 8));
    CDC dc(&image);
    EXPECT_FALSE(DrawDibBicubic(dc, palette, RECT{0, 0, 4, 4}, RECT{0, 0, 8, 8})); // 24-bit only
    CDib invalid;
    // A default CDib is not valid, so DrawDib returns FALSE before touching the context.
    EXPECT_FALSE(DrawDib(dc, invalid, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}));
}

TEST(DrawHelpers, DitherAndDisabledLook)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        CDC dc(&image);
        DrawSelectionDither(dc, RECT{1, 1, 9, 9}, RGB(0, 0, 255));
    }
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 9; ++x)
            ASSERT_EQ(At(image, x, y), (x + y) % 2 == 0 ? RGB(0, 0, 255) : RGB(255, 255, 255));
    EXPECT_EQ(At(image, 0, 0), RGB(255, 255, 255));

    const COLORREF face = RGB(166, 202, 240), hi = RGB(255, 255, 255), shadow = RGB(128, 128, 128);
    image.fill(QColor(166, 202, 240));
    for (int y = 3; y < 5; ++y)
        for (int x = 3; x < 5; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    {
        CDC dc(&image);
        ASSERT_TRUE(DrawImageDisabled(dc, RECT{0, 0, 8, 8}, face, hi, shadow));
    }
    EXPECT_EQ(At(image, 3, 3), shadow);
    EXPECT_EQ(At(image, 4, 4), shadow);
    // The black block at (3,3) to (4,4) becomes shadow. Its highlight copy shows only where the
    // shift reaches past it, as at (5,5), and (5,3) lies outside both.
    EXPECT_EQ(At(image, 5, 5), hi);
    EXPECT_EQ(At(image, 5, 3), face);
    EXPECT_EQ(At(image, 1, 1), face);
}

TEST(DrawHelpers, FittedText)
{
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    LOGFONTA lf;
    lf.lfHeight = -80; // far too tall for the box: the routine shrinks it
    {
        CDC dc(&image);
        EXPECT_FALSE(DrawTextFitted(dc, 96, "Fit", RECT{0, 0, 200, 30}, DT_SINGLELINE, nullptr));
        // Height 80 at 96 dpi does not fit the 30-pixel box, so the loop shrinks it until the
        // measured text fits; hence no ink below row 30.
        EXPECT_TRUE(DrawTextFitted(dc, 96, "Fit", RECT{0, 0, 200, 30}, DT_SINGLELINE, &lf));
    }
    int inked = 0, below = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (At(image, x, y) != RGB(255, 255, 255))
                (y < 30 ? inked : below)++;
    EXPECT_GT(inked, 0);
    EXPECT_EQ(below, 0);

    CFont font;
    LOGFONTA small;
    small.lfHeight = -12;
    font.CreateFontIndirect(small);
    EXPECT_GT(GetTextWidth(&font, "Hello"), GetTextWidth(&font, "Hi"));
    RECT r{0, 0, 100, 100};
    QImage tiny(1, 1, QImage::Format_RGB32);
    CDC dc(&tiny);
    EXPECT_TRUE(DrawTextSafe(dc, "x", r, DT_CALCRECT));
}

} // namespace
