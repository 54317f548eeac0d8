/*
 * Draws rounded frames for a table of colour combinations and compares every pixel with a Python
 * reference script, then pins the scheme's colours and the bitmap size check. The cases go to the
 * script as one text line each. Its output is read back one line per case, in the same order, with
 * a colour index for each pixel of the rectangle, row by row.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <QImage>

#include "media/draw/ColorScheme.h"
#include "media/draw/RoundFrame.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/gui/DC.h"

namespace {

// Colour indexes 1..6 stand for six distinct colours; 0 is "not given".
const COLORREF kColours[7] = {kNoColor, RGB(10, 20, 30), RGB(200, 0, 0), RGB(0, 200, 0),
                              RGB(0, 0, 200), RGB(200, 200, 0), RGB(0, 200, 200)};
// No colour in kColours uses this value. So a frame pixel that lands outside the rectangle, or on
// a pixel the reference leaves at index 0, shows up as a mismatch.
const QRgb kBackground = qRgb(1, 2, 3);

// Each colour field is an index into kColours; 0 passes kNoColor for that part of the frame.
struct Case {
    int w, h;
    int fill, corner, outerTL, innerTL, innerBR, outerBR;
};

// The frame compared pixel by pixel with images drawn by a separate rasteriser from the rules.
TEST(RoundFrame, MatchesReferenceImages)
{
    const Case cases[] = {
        {12, 9, 1, 2, 3, 4, 5, 6}, {7, 6, 1, 2, 3, 4, 5, 6}, {30, 17, 1, 2, 0, 0, 0, 0},
        {9, 9, 0, 2, 3, 0, 5, 0},  {10, 8, 0, 0, 0, 0, 0, 0}, {16, 12, 1, 0, 3, 4, 0, 6},
        {11, 7, 0, 2, 3, 0, 0, 6}, // only the outer strokes: the two extra pixels show
    };
    // One line per case: width, height, then the six colour indexes in DrawRoundFrame's argument
    // order.
    std::ostringstream input;
    for (const Case& c : cases)
        input << c.w << ' ' << c.h << ' ' << c.fill << ' ' << c.corner << ' ' << c.outerTL << ' '
              << c.innerTL << ' ' << c.innerBR << ' ' << c.outerBR << '\n';
    // The input holds only digits, spaces and newlines, so neither the shell's single quotes nor
    // printf's format handling changes it.
    const CommandResult reference = RunShellCommand("printf '" + input.str() + "' | /usr/bin/python3 " PVX_SOURCE_DIR
                                                    "/media/draw/tests/oracles/round_frame_reference.py");
    ASSERT_EQ(reference.status, 0) << reference.output;
    std::istringstream expected(reference.output);
    for (const Case& c : cases) {
        // Drawn at an offset inside a larger image, so strokes outside the rectangle show.
        QImage image(c.w + 4, c.h + 4, QImage::Format_RGB32);
        image.fill(kBackground);
        {
            CDC dc(&image);
            DrawRoundFrame(dc, RECT{2, 2, 2 + c.w, 2 + c.h}, kColours[c.fill], kColours[c.corner],
                           kColours[c.outerTL], kColours[c.innerTL], kColours[c.innerBR], kColours[c.outerBR]);
        }
        std::string line;
        std::getline(expected, line);
        std::istringstream values(line);
        for (int y = 0; y < c.h + 4; ++y)
            for (int x = 0; x < c.w + 4; ++x) {
                int index = 0;
                // Only pixels inside the rectangle take a value from the line; pixels in the
                // 2-pixel margin keep index 0 and must stay background. For the 12x9 case the
                // image is 16x13 and 108 values are read.
                const bool inside = x >= 2 && y >= 2 && x < c.w + 2 && y < c.h + 2;
                if (inside) {
                    ASSERT_TRUE(values >> index);
                }
                const COLORREF want = index ? kColours[index] : kNoColor;
                const QRgb got = image.pixel(x, y);
                const QRgb wantRgb = index ? qRgb(GetRValue(want), GetGValue(want), GetBValue(want)) : kBackground;
                // Only the low 24 bits are compared, so the pixel's alpha byte does not matter.
                ASSERT_EQ(got & 0xFFFFFF, wantRgb & 0xFFFFFF)
                    << c.w << "x" << c.h << " pixel " << x - 2 << "," << y - 2;
            }
    }
}

// All of these are fixed colours except COLOR_WINDOW, which must equal the system's.
TEST(ColorScheme, FixedValues)
{
    EXPECT_EQ(GetSchemeSysColor(COLOR_BTNFACE), RGB(166, 202, 240));
    EXPECT_EQ(GetSchemeSysColor(COLOR_SCROLLBAR), RGB(166, 202, 240));
    EXPECT_EQ(GetSchemeSysColor(COLOR_MENU), RGB(212, 255, 255));
    EXPECT_EQ(GetSchemeSysColor(COLOR_ACTIVEBORDER), RGB(204, 255, 255));
    EXPECT_EQ(GetSchemeSysColor(COLOR_APPWORKSPACE), RGB(42, 95, 170));
    EXPECT_EQ(GetSchemeSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetMenuBarColor(), RGB(0, 127, 170));
    EXPECT_EQ(GetDialogBkColor(), RGB(255, 251, 240));
    EXPECT_EQ(GetCaptionColor(), RGB(42, 31, 170));
    EXPECT_EQ(GetSchemeDarkColor(), RGB(42, 0, 85));
    EXPECT_EQ(GetPreviewBkColor(), RGB(85, 127, 170));
    EXPECT_EQ(GetPanelBkColor(), RGB(95, 135, 175));
}

// An empty bitmap object and a null pointer both count as invalid; the same object recreated at 8
// by 3840 is valid and at 7 by 100 is not.
TEST(RoundFrame, BitmapSizeTest)
{
    CBitmap bitmap;
    EXPECT_FALSE(IsBitmapValid(&bitmap));
    EXPECT_FALSE(IsBitmapValid(static_cast<const CBitmap*>(nullptr)));
    ASSERT_TRUE(bitmap.CreateBitmap(8, 3840));
    EXPECT_TRUE(IsBitmapValid(&bitmap));
    ASSERT_TRUE(bitmap.CreateBitmap(7, 100));
    EXPECT_FALSE(IsBitmapValid(&bitmap));
}

} // namespace
