// Copying pictures to the clipboard as DIBs: what goes on it reads back pixel for pixel, and a
// picture that cannot be offered never touches the user's clipboard.
#include "controls/statushelp/DibDataSource.h"

#include "media/image/Dib.h"
#include "platform/gui/Clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A picture whose every pixel differs from its neighbours.
CDib MakeDib(int width, int height, int bitCount)
{
    // Any failure to create the picture is reported but does not stop the test, so the loops below
    // still run on whatever Create left.
    CDib dib;
    EXPECT_TRUE(dib.Create(SIZE{width, height}, bitCount));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dib.GetRow(y);
        for (int x = 0; x < width; ++x) {
            if (bitCount == 8) {
                // 8-bit pixels are single indices, (x * 7 + y * 31) mod 256; x = 2, y = 1 gives
                // 45, so neighbours differ by 7 across and by 31 down.
                row[x] = static_cast<uint8_t>((x * 7 + y * 31) % 256);
            } else {
                // Three bytes per pixel; x = 1, y = 2 gives 40, 120 and 233.
                row[x * 3 + 0] = static_cast<uint8_t>(x * 40);
                row[x * 3 + 1] = static_cast<uint8_t>(y * 60);
                row[x * 3 + 2] = static_cast<uint8_t>(255 - x * 20 - y);
            }
        }
    }
    return dib;
}

void ExpectOnClipboard(const CDib& dib)
{
    const QImage image = GetMimeImage(GetClipboardMimeData());
    ASSERT_EQ(image.size(), QSize(dib.GetSize().cx, dib.GetSize().cy));
    int mismatches = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const COLORREF c = dib.GetPixel(x, y);
            // The top byte is masked off on both sides, so only the red, green and blue channels
            // are compared.
            mismatches += (image.pixel(x, y) & 0xFFFFFF) != (qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF);
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(DibDataSource, PicturesGoOnTheClipboardAndReadBackUnchanged)
{
    for (int bits : {24, 8}) {
        const CDib dib = MakeDib(7, 5, bits);
        CDibDataSource source;
        ASSERT_TRUE(source.CacheDib(dib)) << bits;
        EXPECT_TRUE(source.HasData());
        ASSERT_TRUE(source.SetClipboard());
        // After a successful hand-over the source holds nothing.
        EXPECT_FALSE(source.HasData());
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
        ExpectOnClipboard(dib);
        // Handed over once: a second hand-over has nothing to give.
        EXPECT_FALSE(source.SetClipboard());
        // The refused second hand-over leaves the picture already on the clipboard intact.
        ExpectOnClipboard(dib);
    }
}

TEST(DibDataSource, APictureThatCannotBeOfferedLeavesTheClipboardAsItWas)
{
    QApplication::clipboard()->setText("the user's text");
    CDibDataSource source;
    // A CDib that was never created cannot be cached.
    EXPECT_FALSE(source.CacheDib(CDib()));
    EXPECT_FALSE(source.HasData());
    EXPECT_FALSE(source.SetClipboard());
    EXPECT_EQ(QApplication::clipboard()->text(), "the user's text");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

TEST(DibDataSource, ASourceNeverHandedOverFreesWhatItHeld)
{
    // The text placed here must survive the source's destruction.
    QApplication::clipboard()->setText("kept");
    {
        CDibDataSource source;
        ASSERT_TRUE(source.CacheDib(MakeDib(3, 3, 24)));
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

} // namespace
