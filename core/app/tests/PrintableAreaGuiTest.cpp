/*
 * Checks that GetPrintableSize reports a device's area in its own pixels when given 0, or in that
 * many units per inch otherwise, for an image-backed screen context and a 300 dpi A4 PDF page. It
 * also checks that GetPrintingOffset gives a non-negative offset for the PDF page, and that both
 * functions fail without a device context.
 */
#include "core/app/PrintableArea.h"

#include "platform/gui/DC.h"
#include "platform/system/tests/ScratchFolder.h"

#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace {

TEST(PrintableArea, ScreenAndPdfDevices)
{
    QImage image(200, 120, QImage::Format_RGB32);
    CDC screen(&image);
    SIZE size{};
    ASSERT_TRUE(GetPrintableSize(&screen, &size, 0));
    EXPECT_EQ(size.cx, 200);
    EXPECT_EQ(size.cy, 120);
    ASSERT_TRUE(GetPrintableSize(&screen, &size, 1000)); // thousandths of an inch at 96 dpi
    // At 96 dpi, 200 pixels are 200/96 = 2.083 inches, giving 2083 thousandths, and 120 pixels are
    // exactly 1.25 inches, giving 1250.
    EXPECT_EQ(size.cx, 2083);
    EXPECT_EQ(size.cy, 1250);

    ScratchFolder scratch;
    QPdfWriter pdf(QString::fromStdString(scratch / "page.pdf"));
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    CDC printer(&pdf);
    ASSERT_TRUE(GetPrintableSize(&printer, &size, 254)); // tenths of a millimetre
    // 254 tenths of a millimetre make an inch, so the page width in pixels divided by 300 dpi and
    // multiplied by 254 is the expected size, within one unit for rounding.
    EXPECT_NEAR(size.cx, 254 * pdf.width() / 300, 1);
    EXPECT_GT(size.cx, 1900); // most of 210 mm
    EXPECT_LE(size.cx, 2100);
    POINT offset{-1, -1};
    ASSERT_TRUE(GetPrintingOffset(&printer, &offset));
    EXPECT_GE(offset.x, 0);
    EXPECT_GE(offset.y, 0);
}

TEST(PrintableArea, NoDeviceContext)
{
    SIZE size{};
    POINT offset{};
    EXPECT_FALSE(GetPrintableSize(nullptr, &size, 0));
    EXPECT_FALSE(GetPrintingOffset(nullptr, &offset));
}

} // namespace
