// The print dialog's size arithmetic: millimetres and pixels, the largest size a page allows,
// the smallest resolution that fits it, what each edit does to the others, and every division
// guarded when the page has no room for the picture.
#include "ui/viewer/ViewPrintSize.h"

#include <gtest/gtest.h>

namespace {

using Fields = CViewPrintSize::Fields;

// A 3000 x 2000 picture on a page whose room is 7.5 x 10 inches at 600 dpi: 720 x 960 pixels
// of the screen, so the width limits it to 720 x 480 at 400 dpi.
CViewPrintSize Landscape()
{
    CViewPrintSize s;
    s.SetPicture(3000, 2000);
    s.SetRoom(4500, 6000, 600, 600);
    return s;
}

TEST(ViewPrintSize, MillimetreTextsAndPixelsConvertBothWaysWithoutDrifting)
{
    CViewPrintSize s;
    EXPECT_EQ(s.MmToPixels(254), 960);
    EXPECT_EQ(s.PixelsToMmText(96), "25");
    for (int mm = 0; mm <= 600; ++mm)
        EXPECT_EQ(s.PixelsToMmText(s.MmToPixels(mm)), std::to_string(mm));
    EXPECT_EQ(ParseFieldNumber(" 120mm"), 120);
    EXPECT_EQ(ParseFieldNumber(""), 0);
    EXPECT_EQ(ParseFieldNumber("-5"), 0);
    EXPECT_EQ(ParseFieldNumber("99999999999"), INT32_MAX);
}

TEST(ViewPrintSize, TheLargestSizeFitsThePictureIntoThePagesRoom)
{
    const CViewPrintSize s = Landscape();
    EXPECT_EQ(s.GetLargestWidth(), 720);
    EXPECT_EQ(s.GetLargestHeight(), 480);
    EXPECT_EQ(s.GetMinResolution(), 400);
    EXPECT_TRUE(s.CanPrint());
    const Fields start = s.Start();
    EXPECT_EQ(start.resolution, "400");
    EXPECT_EQ(start.width, "190");
    EXPECT_EQ(start.height, "127");

    // Tall pictures are limited by the height; the smallest resolution is rounded up, so the
    // picture at it never exceeds the room.
    CViewPrintSize tall;
    tall.SetPicture(1001, 3001);
    tall.SetRoom(4500, 6000, 600, 600);
    EXPECT_EQ(tall.GetLargestHeight(), 960);
    EXPECT_EQ(tall.GetLargestWidth(), 1001 * 960 / 3001);
    EXPECT_EQ(tall.GetMinResolution(), 301);
    int w, h;
    tall.SizeFromResolution(tall.GetMinResolution(), w, h);
    EXPECT_LE(h, 960);
}

TEST(ViewPrintSize, EachEditMovesTheOthers)
{
    const CViewPrintSize s = Landscape();
    struct Case {
        const char* name;
        void (CViewPrintSize::*edit)(Fields&) const;
        Fields in;
        Fields out;
    };
    const Case cases[] = {
        {"width 100 mm", &CViewPrintSize::WidthEdited, {"400", "127", "100"}, {"763", "66", "100"}},
        {"height 50 mm", &CViewPrintSize::HeightEdited, {"400", "50", "190"}, {"1021", "50", "74"}},
        {"a width beyond the page: the largest", &CViewPrintSize::WidthEdited, {"400", "127", "500"},
         {"400", "127", "190"}},
        {"a height beyond the page: the largest", &CViewPrintSize::HeightEdited, {"400", "900", "190"},
         {"400", "127", "190"}},
        {"width 0: the height empties", &CViewPrintSize::WidthEdited, {"400", "127", "0"}, {"0", "", "0"}},
        {"height empty: the width empties", &CViewPrintSize::HeightEdited, {"400", "", "190"}, {"0", "", ""}},
        {"resolution 1200", &CViewPrintSize::ResolutionEdited, {"1200", "127", "190"}, {"1200", "42", "63"}},
        {"resolution 0: the largest size", &CViewPrintSize::ResolutionEdited, {"0", "1", "1"}, {"0", "127", "190"}},
        {"a resolution too low: the largest", &CViewPrintSize::ResolutionEdited, {"10", "1", "1"},
         {"10", "127", "190"}},
        {"a resolution too high: never below 1 pixel", &CViewPrintSize::ResolutionEdited, {"999999", "1", "1"},
         {"999999", "0", "0"}},
    };
    for (const Case& c : cases) {
        Fields f = c.in;
        (s.*c.edit)(f);
        EXPECT_EQ(f.resolution, c.out.resolution) << c.name;
        EXPECT_EQ(f.height, c.out.height) << c.name;
        EXPECT_EQ(f.width, c.out.width) << c.name;
    }
}

TEST(ViewPrintSize, ALowResolutionIsCorrectedToTheSmallest)
{
    const CViewPrintSize s = Landscape();
    Fields f{"300", "1", "1"};
    EXPECT_FALSE(s.CheckResolution(f));
    EXPECT_EQ(f.resolution, "400");
    EXPECT_EQ(f.width, "190");
    EXPECT_EQ(f.height, "127");
    EXPECT_TRUE(s.CheckResolution(f));
    f.resolution = "2400";
    EXPECT_TRUE(s.CheckResolution(f));
}

TEST(ViewPrintSize, APageWithoutRoomForThePictureDividesByNothing)
{
    // The caption took the whole printable height, or nothing is known yet.
    for (auto [roomW, roomH, dpi] : {std::tuple{4500, 0, 600}, std::tuple{0, 6000, 600}, std::tuple{4500, 6000, 0},
                                     std::tuple{3, 2, 600}}) {
        CViewPrintSize s;
        s.SetPicture(3000, 2000);
        s.SetRoom(roomW, roomH, dpi, dpi);
        EXPECT_FALSE(s.CanPrint()) << roomW << "x" << roomH;
        EXPECT_EQ(s.GetMinResolution(), 0);
        Fields f = s.Start();
        EXPECT_EQ(f.resolution, "");
        EXPECT_EQ(f.width, "0");
        f.height = "50";
        s.HeightEdited(f);
        EXPECT_EQ(f.resolution, "0");
        f.width = "80";
        s.WidthEdited(f);
        EXPECT_EQ(f.resolution, "0");
        f.resolution = "300";
        s.ResolutionEdited(f);
        EXPECT_EQ(f.width, "0");
        EXPECT_EQ(f.height, "0");
        EXPECT_FALSE(s.CheckResolution(f));
    }
    // Without a picture nothing fits either.
    CViewPrintSize none;
    none.SetRoom(4500, 6000, 600, 600);
    EXPECT_FALSE(none.CanPrint());
    Fields f{"300", "10", "10"};
    none.WidthEdited(f);
    none.HeightEdited(f);
    EXPECT_EQ(f.resolution, "0");
}

} // namespace
