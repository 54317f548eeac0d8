// Drawing annotations on an image: area outlines in their colour and width, regions of every
// shape, and the caption layout beside the picture part.
#include <gtest/gtest.h>

#include <QImage>

#include "core/app/AnoItemDraw.h"
#include "platform/gui/DC.h"
#include "platform/gui/Rgn.h"

namespace {

QImage WhiteImage()
{
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

bool IsRed(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

CAnoItem Item(int32_t kind, const std::string& text, RECT r)
{
    SYSTEMTIME t{};
    t.wYear = 2004; t.wMonth = 1; t.wDay = 2;
    CAnoItem item(kind, "Sato", t, CAnoArea(r, kAnoShapeRect));
    item.SetText(text);
    return item;
}

} // namespace

TEST(AnoItemDrawGuiTest, AreaOutlinesFollowTheShape)
{
    QImage image = WhiteImage();
    {
        CDC dc(&image);
        DrawAnoArea(dc, CAnoArea(RECT{20, 20, 120, 100}, kAnoShapeRect), RGB(255, 0, 0), 96);
        CAnoArea polygon;
        polygon.SetPolygon(CAnoPointArray({{0, 0}, {10, 0}, {10, 10}}));
        polygon.SetRect(RECT{130, 20, 190, 80}); // the points are mapped onto the bounds
        DrawAnoArea(dc, polygon, RGB(255, 0, 0), 96);
        DrawAnoArea(dc, CAnoArea(RECT{20, 110, 60, 140}, kAnoShapeNone), RGB(255, 0, 0), 96);
    }
    EXPECT_TRUE(IsRed(image, 70, 21));   // top edge, 3 pixels wide at 96 dpi
    EXPECT_TRUE(IsRed(image, 21, 60));
    EXPECT_FALSE(IsRed(image, 70, 60));  // not filled
    EXPECT_TRUE(IsRed(image, 160, 21));  // polyline's first segment along the top
    EXPECT_FALSE(IsRed(image, 131, 50)); // open: the last point is not joined back
    EXPECT_FALSE(IsRed(image, 21, 111)); // shape 0 draws nothing
}

TEST(AnoItemDrawGuiTest, Regions)
{
    const RECT target{0, 0, 90, 60};
    const struct {
        int32_t shape;
        bool made;
        bool corner;
    } cases[] = {{kAnoShapeNone, false, false}, {kAnoShapeRect, true, true}, {kAnoShapeRoundRect, true, false},
                 {kAnoShapeEllipse, true, false}, {9, false, false}};
    for (const auto& c : cases) {
        CRgn region;
        EXPECT_EQ(CreateAnoAreaRegion(CAnoArea(RECT{5, 5, 50, 50}, c.shape), target, region), c.made) << c.shape;
        if (c.made) {
            EXPECT_TRUE(region.PtInRegion(45, 30));
            EXPECT_EQ(region.PtInRegion(1, 1), c.corner) << c.shape;
        }
    }
    CAnoArea polygon;
    polygon.SetPolygon(CAnoPointArray({{0, 0}, {10, 0}, {0, 10}}));
    CRgn region;
    ASSERT_TRUE(CreateAnoAreaRegion(polygon, target, region));
    EXPECT_TRUE(region.PtInRegion(10, 10));
    EXPECT_FALSE(region.PtInRegion(80, 50));
    polygon.SetPolygon(CAnoPointArray({{0, 5}, {10, 5}, {20, 5}}));
    EXPECT_FALSE(CreateAnoAreaRegion(polygon, target, region)); // a line maps to nothing
}

TEST(AnoItemDrawGuiTest, CaptionLayout)
{
    QImage image = WhiteImage();
    CDC dc(&image);
    const RECT bounds{10, 10, 110, 40};

    RECT text = bounds;
    DrawAnoItem(dc, Item(kAnoKindText, "note", bounds), text, 0, true);
    EXPECT_EQ(text.left, bounds.left);
    EXPECT_EQ(text.top, bounds.top);
    EXPECT_GE(text.right, bounds.right);
    EXPECT_GE(text.bottom, bounds.bottom);

    RECT sound = bounds;
    DrawAnoItemPrint(dc, Item(kAnoKindSound, "voice", bounds), 192, nullptr, sound, 0, true);
    EXPECT_GE(sound.bottom - sound.top, 48); // the icon is 24 / 96 inch

    // With a page cell the caption stays inside its right edge and reaches its bottom.
    const RECT cell{0, 0, 150, 120};
    RECT clipped = bounds;
    DrawAnoItemPrint(dc, Item(kAnoKindText, std::string(200, 'w'), bounds), 96, &cell, clipped, 0, true);
    EXPECT_LE(clipped.right, cell.right);
    EXPECT_EQ(clipped.bottom, cell.bottom);

    // Drawing paints the caption in the item's colour.
    CAnoItem red = Item(kAnoKindText, "WWWW", bounds);
    red.SetColor(RGB(255, 0, 0));
    RECT drawn = bounds;
    DrawAnoItem(dc, red, drawn, 0);
    int redPixels = 0;
    for (int y = drawn.top; y < drawn.bottom; ++y)
        for (int x = drawn.left; x < drawn.right; ++x)
            redPixels += IsRed(image, x, y) ? 1 : 0;
    EXPECT_GT(redPixels, 10);
}
