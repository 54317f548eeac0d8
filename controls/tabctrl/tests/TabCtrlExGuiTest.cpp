// The owner-drawn tab strip: tabs laid out in a row, selection by mouse and keys with the
// owner's say, and the background, band and tab faces painted in their colours.
#include "controls/tabctrl/TabCtrlEx.h"

#include "platform/gui/Dialog.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

constexpr UINT kTabId = 1074;

class Host : public CWnd {
public:
    Host() { resize(400, 300); }
    std::vector<int> codes;
    int answerChanging = 0;

protected:
    bool OnNotify(WPARAM id, NMHDR* header, LRESULT* result) override
    {
        if (id != kTabId)
            return false;
        codes.push_back(header->code);
        *result = header->code == TCN_SELCHANGING ? answerChanging : 0;
        return true;
    }
};

struct TabTest : ::testing::Test {
    Host host;
    CTabCtrlEx* tabs = new CTabCtrlEx;

    void SetUp() override
    {
        ASSERT_TRUE(tabs->Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 310, 210}, &host, kTabId));
        tabs->InsertItem(0, "テキスト");
        tabs->InsertItem(1, "音声");
        tabs->InsertItem(2, "画像");
        host.show();
        QApplication::processEvents();
    }
    QPoint Centre(int index) const
    {
        RECT r;
        tabs->GetItemRect(index, &r);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

COLORREF At(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

TEST_F(TabTest, TabsStandSideBySideAboveThePage)
{
    EXPECT_EQ(tabs->GetDlgCtrlID(), kTabId);
    EXPECT_TRUE(CWndBase::GetStyleWord(tabs) & TCS_OWNERDRAWFIXED);
    EXPECT_EQ(tabs->geometry(), QRect(10, 10, 300, 200));
    ASSERT_EQ(tabs->GetItemCount(), 3);
    EXPECT_EQ(tabs->GetItemText(1), "音声");
    EXPECT_EQ(tabs->GetCurSel(), 0);
    RECT r0, r1, r2;
    ASSERT_TRUE(tabs->GetItemRect(0, &r0));
    ASSERT_TRUE(tabs->GetItemRect(1, &r1));
    ASSERT_TRUE(tabs->GetItemRect(2, &r2));
    EXPECT_EQ(r0.right, r1.left);
    EXPECT_EQ(r1.right, r2.left);
    EXPECT_EQ(r0.top, r2.top);
    EXPECT_EQ(r0.bottom, r2.bottom);
    EXPECT_GT(r0.Width(), r1.Width()) << "four characters need more room than two";
    EXPECT_GT(r0.Height(), 12);
    EXPECT_FALSE(tabs->GetItemRect(3, &r0));
    EXPECT_EQ(tabs->HitTest(Centre(2)), 2);
    EXPECT_EQ(tabs->HitTest(QPoint(5, 150)), -1);

    // Inserting before the selection keeps the selected tab; deleting it leaves none.
    tabs->InsertItem(0, "新");
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_EQ(tabs->GetItemText(1), "テキスト");
    EXPECT_TRUE(tabs->DeleteItem(1));
    EXPECT_EQ(tabs->GetCurSel(), -1);
    EXPECT_FALSE(tabs->DeleteItem(7));
    const std::string longText(400, 'x');
    tabs->InsertItem(9, longText);
    EXPECT_EQ(tabs->GetItemText(3).size(), 255u);
}

TEST_F(TabTest, ClicksAndArrowKeysSelectWithTheOwnersConsent)
{
    QTest::mouseClick(tabs, Qt::LeftButton, {}, Centre(2));
    EXPECT_EQ(tabs->GetCurSel(), 2);
    EXPECT_TRUE(tabs->hasFocus());
    EXPECT_EQ(host.codes, (std::vector<int>{TCN_SELCHANGING, TCN_SELCHANGE}));

    // A click on the selected tab, or beside the tabs, tells nobody anything.
    host.codes.clear();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, Centre(2));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(290, 8));
    EXPECT_TRUE(host.codes.empty());

    QTest::keyClick(tabs, Qt::Key_Left);
    EXPECT_EQ(tabs->GetCurSel(), 1);
    QTest::keyClick(tabs, Qt::Key_Right);
    QTest::keyClick(tabs, Qt::Key_Right);
    EXPECT_EQ(tabs->GetCurSel(), 2) << "the last tab stays selected";

    // The owner refuses to let the page go.
    host.codes.clear();
    host.answerChanging = 1;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, Centre(0));
    QTest::keyClick(tabs, Qt::Key_Left);
    EXPECT_EQ(tabs->GetCurSel(), 2);
    EXPECT_EQ(host.codes, (std::vector<int>{TCN_SELCHANGING, TCN_SELCHANGING}));

    // The program selects without asking.
    host.codes.clear();
    EXPECT_EQ(tabs->SetCurSel(0), 2);
    EXPECT_EQ(tabs->SetCurSel(5), -1);
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_TRUE(host.codes.empty());
}

TEST_F(TabTest, BackgroundBandAndTabsArePaintedInTheirColours)
{
    const COLORREF bk = RGB(250, 240, 200), band = RGB(40, 90, 160);
    tabs->SetColors(bk, band);
    EXPECT_EQ(tabs->GetBkColor(), bk);
    tabs->SetCurSel(1);
    const QImage image = tabs->grab().toImage();
    RECT r0, r1, r2;
    tabs->GetItemRect(0, &r0);
    tabs->GetItemRect(1, &r1);
    tabs->GetItemRect(2, &r2);
    // The band runs from the top to the tabs' bottom, right of the tabs and above them.
    EXPECT_EQ(At(image, 280, 1), band);
    EXPECT_EQ(At(image, 280, r0.bottom - 1), band);
    EXPECT_EQ(At(image, r0.left + 3, 0), band);
    // Unselected tabs are background colour inside their edges; so is the page.
    EXPECT_EQ(At(image, r0.left + 3, r0.top + 3), bk);
    EXPECT_EQ(At(image, r2.right - 4, r2.bottom - 2), bk);
    EXPECT_EQ(At(image, 150, 150), bk);
    // The selected tab stands out above the row and opens into the page.
    EXPECT_EQ(At(image, r1.left + 3, r1.top - 1), bk);
    EXPECT_EQ(At(image, r1.left + 3, r1.bottom), bk);
    EXPECT_EQ(At(image, r0.left + 3, r0.bottom), RGB(255, 255, 255)) << "page frame under other tabs";

    // Text is drawn lower in unselected tabs than in the selected one.
    tabs->SetColors(bk, RGB(200, 220, 250));
    tabs->DeleteAllItems();
    tabs->InsertItem(0, "AB");
    tabs->InsertItem(1, "AB");
    const QImage same = tabs->grab().toImage();
    RECT a, b;
    tabs->GetItemRect(0, &a);
    tabs->GetItemRect(1, &b);
    auto inkTopIn = [&](const QImage& img, const RECT& r) {
        for (int y = r.top - 2; y < r.bottom; ++y) {
            for (int x = r.left + 3; x < r.right - 3; ++x) {
                if (qGray(img.pixel(x, y)) < 100)
                    return y;
            }
        }
        return -1;
    };
    const int selectedTop = inkTopIn(same, a), otherTop = inkTopIn(same, b);
    ASSERT_GT(selectedTop, 0);
    ASSERT_GT(otherTop, 0);
    EXPECT_GT(otherTop, selectedTop);
}

} // namespace
