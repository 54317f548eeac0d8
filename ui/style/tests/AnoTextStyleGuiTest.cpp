// The text style takes its face from the program's string table and derives the printed
// text's height from the size factor.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>

#include "platform/gui/DC.h"
#include "platform/gui/Resources.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/style/AnoTextStyle.h"

namespace {

// Registers the program's resource module for each test so the face string loads, and unregisters
// it afterwards.
class AnoTextStyleTest : public ::testing::Test {
protected:
    AnoTextStyleTest() { RegisterResourceModule(VelostraPIResources()); }
    ~AnoTextStyleTest() override { UnregisterResourceModule(VelostraPIResources()); }
};

// Takes the face name up to its first null, bounded by the array so an unterminated name is cut at
// the array's size.
std::string Face(const LOGFONTA& lf)
{
    return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
}

} // namespace

TEST_F(AnoTextStyleTest, DefaultsAndTheEightPointGothicDescription)
{
    CAnoTextStyle style;
    EXPECT_EQ(style.m_columns, 2);
    EXPECT_EQ(style.m_splitPage, 1);
    EXPECT_EQ(style.m_pageNumbers, 1);
    EXPECT_EQ(style.m_date, 1);
    EXPECT_EQ(style.m_areaMarkers, 1);
    EXPECT_EQ(style.m_pageCount, 0);
    EXPECT_EQ(style.m_size, 96);
    EXPECT_EQ(style.m_inPrintDialog, 0);
    EXPECT_TRUE(style.m_header.empty() && style.m_footer.empty() && style.m_expanded.empty());
    EXPECT_TRUE(style.m_font.IsCreated());
    EXPECT_EQ(Face(style.m_logFont), "ＭＳ ゴシック");
    EXPECT_EQ(style.m_logFont.lfHeight, -11) << "8 points at 96 dpi";
}

TEST_F(AnoTextStyleTest, FontHeightScalesWithTheSize)
{
    struct Case {
        int size;
        int font;
    } cases[] = {
        {96, -11},
        {600, -68}, // a printer: 8 points at 600 dpi
        {48, -5},
        {2, 0},
    };
    // Integer scaling truncates toward zero: 48 gives -11 * 48 / 96 = -5 (from -5.5), and 2 gives
    // -22 / 96 = 0.
    for (const Case& c : cases) {
        // A fresh style for each case, so one case's size never carries into the next.
        CAnoTextStyle style;
        style.m_size = c.size;
        EXPECT_EQ(style.GetFontHeight(), c.font) << c.size;
    }
}

TEST_F(AnoTextStyleTest, FontHeightFollowsTheContextsMapping)
{
    // A context whose logical unit is a tenth of a device pixel.
    QImage image(100, 100, QImage::Format_RGB32);
    CDC dc(&image);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportExt(100, 100);
    CAnoTextStyle style;
    // A window extent of 1000 over a viewport of 100 maps each device pixel to ten logical units,
    // so -11 becomes -110; size 192 then doubles it to -220.
    EXPECT_EQ(style.GetFontHeight(&dc), -110);
    style.m_size = 192;
    EXPECT_EQ(style.GetFontHeight(&dc), -220);
}
