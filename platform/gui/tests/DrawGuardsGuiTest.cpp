// Drawing guards give back what they selected on every path; the timed lock.
#include "platform/gui/DrawGuards.h"
#include "platform/gui/TimedLock.h"

#include <QImage>
#include <gtest/gtest.h>
#include <mutex>
#include <semaphore>
#include <stdexcept>

namespace {

// A saved page: guards that must not touch it leave it alone.
class MetaFileDC : public CDC {
public:
    using CDC::CDC;
    // Returning true marks this device as a recorded page, and the safe guards tested below select
    // nothing on such a device.
    bool IsMetaFile() const override { return true; }
};

// The guards are built in the order pen, font, clip, so they unwind in reverse. One branch leaves
// by return and the other by exception, and both pass through the guards' destructors, so the
// caller can check that every selection is put back either way.
bool PaintWithEarlyReturn(CDC& dc, CPen* pen, CFont* font, const CRgn& clip, bool bail)
{
    CSelectGdiObject selectPen(dc, pen);
    CSelectFont selectFont(dc, font);
    CSelectClipRgn selectClip(dc, &clip, RGN_AND);
    if (bail)
        return false;
    throw std::runtime_error("painting failed");
}

TEST(DrawGuards, RestorePenFontAndClipOnEarlyReturnAndException)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    CPen outerPen(PS_SOLID, 1, RGB(1, 2, 3)), innerPen(PS_DOT, 1, RGB(4, 5, 6));
    CFont outerFont, innerFont;
    outerFont.CreateFont(-10, FW_NORMAL, "ＭＳ ゴシック");
    innerFont.CreateFont(-20, FW_BOLD, "ＭＳ ゴシック");
    dc.SelectObject(&outerPen);
    dc.SelectObject(&outerFont);
    CRgn outerClip, innerClip;
    outerClip.CreateRectRgn(0, 0, 10, 10);
    innerClip.CreateRectRgn(5, 5, 20, 20);
    dc.SelectClipRgn(&outerClip);

    // The early return runs first and the exception second. After each one the outer pen, font and
    // clip must be current again, so a guard that restores on only one path fails in that round.
    for (bool bail : {true, false}) {
        try {
            PaintWithEarlyReturn(dc, &innerPen, &innerFont, innerClip, bail);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(dc.GetCurrentPen(), &outerPen);
        EXPECT_EQ(dc.GetCurrentFont(), &outerFont);
        ASSERT_TRUE(dc.GetClipRegion().has_value());
        EXPECT_EQ(*dc.GetClipRegion(), outerClip.GetRegion());
    }
    // Only the restored outer clip, the box from (0,0) to (10,10), lets this fill through. Pixel
    // (2,2) lies inside it, and (12,12) lies only in the inner clip that was dropped.
    dc.FillSolidRect(RECT{0, 0, 20, 20}, RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 0, 0)); // the outer clip is the one in force again
    EXPECT_EQ(dc.GetPixel(12, 12), RGB(255, 255, 255));
}

TEST(DrawGuards, SafeGuardsLeaveASavedPageAlone)
{
    QImage image(8, 8, QImage::Format_RGB32);
    MetaFileDC page(&image);
    CPen pen(PS_SOLID, 3, 0);
    CPalette palette;
    palette.CreatePalette({RGBQUAD{}});
    // This pen is recorded before any guard exists, so the check inside the block can show that
    // the saved page's pen was never swapped.
    CPen* original = page.GetCurrentPen();
    {
        CSafeSelectObject select(&page, &pen);
        CSafeSelectPalette selectPalette(&page, &palette, false, true);
        EXPECT_FALSE(select.IsSelected());
        EXPECT_FALSE(selectPalette.IsSelected());
        EXPECT_EQ(page.GetCurrentPen(), original);
    }
    QImage other(8, 8, QImage::Format_RGB32);
    CDC screen(&other);
    {
        CSafeSelectObject select(&screen, &pen);
        CSafeSelectPalette selectPalette(&screen, &palette, false, true); // no palette device
        EXPECT_TRUE(select.IsSelected());
        EXPECT_FALSE(selectPalette.IsSelected());
        EXPECT_EQ(screen.GetCurrentPen(), &pen);
    }
    // When the block ends, the screen guard has put back the pen that was current before it, so
    // the test pen is no longer selected.
    EXPECT_NE(screen.GetCurrentPen(), &pen);
}

TEST(DrawGuards, SafeClipRgnScalesALogicalRegionToDevicePixels)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10, 10);
    dc.SetViewportExt(20, 20); // 2 device pixels per unit
    dc.SetViewportOrg(10, 10);
    CRgn logical;
    logical.CreateRectRgn(1, 1, 4, 3);
    {
        CSafeClipRgn clip(dc, logical);
        ASSERT_TRUE(clip.IsSelected());
        RECT box{};
        clip.GetDeviceRegion().GetRgnBox(&box);
        // The window extent of 10 against a viewport extent of 20 gives 2 device pixels per unit,
        // shifted by the viewport origin of 10. The logical box (1,1)-(4,3) therefore maps to
        // (10+2,10+2)-(10+8,10+6), which is (12,12)-(18,16).
        EXPECT_EQ(box, (RECT{12, 12, 18, 16}));
        dc.FillSolidRect(RECT{0, 0, 50, 50}, RGB(0, 0, 0));
    }
    // Leaving the block removed the guard's clip. The fill made inside it reached only the mapped
    // box: (12,12) turned black, while (18,12), on the box's excluded right edge, stayed white.
    EXPECT_FALSE(dc.HasClipRegion());
    EXPECT_EQ(image.pixel(12, 12) & 0xFFFFFF, 0u);
    EXPECT_EQ(image.pixel(18, 12) & 0xFFFFFF, 0xFFFFFFu);
    CRgn empty;
    empty.CreateRectRgn(0, 0, 0, 0);
    // An empty region gives the guard nothing to select, so it reports not selected.
    CSafeClipRgn none(dc, empty);
    EXPECT_FALSE(none.IsSelected());
}

TEST(TimedLock, ExpiredWaitIsNotHeldAndReleasesNothing)
{
    std::binary_semaphore semaphore(1);
    {
        // The binary semaphore starts with one count, and this unbounded wait takes it.
        CTimedLock<std::binary_semaphore> first(semaphore, INFINITE);
        ASSERT_TRUE(first.IsHeld());
        // The count is already taken, so this wait gives up when its timeout of 20 ends.
        CTimedLock<std::binary_semaphore> second(semaphore, 20);
        EXPECT_FALSE(second.IsHeld());
    }
    // The failed wait gave nothing back, the held one did: exactly one acquisition is possible.
    EXPECT_TRUE(semaphore.try_acquire());
    EXPECT_FALSE(semaphore.try_acquire());
    semaphore.release();

    std::recursive_mutex engine;
    // Built without a timeout, this lock is held at once. Unlock gives the mutex back before the
    // lock leaves scope.
    CTimedLock<std::recursive_mutex> lock(engine);
    EXPECT_TRUE(lock.IsHeld());
    lock.Unlock();
    EXPECT_TRUE(engine.try_lock());
    engine.unlock();
}

} // namespace
