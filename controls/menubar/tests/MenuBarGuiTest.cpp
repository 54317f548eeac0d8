// The menu bar in a frame, driven by real key and mouse events: Alt and F10, arrows, mnemonics,
// moving between popups, the mouse's hot item, and commands run through the frame's routing.
#include "controls/menubar/MenuBar.h"

#include "platform/gui/CommandIds.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SysMetrics.h"
#include "platform/gui/WinApp.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A menu with a submenu (the program's own menus have none).
constexpr UINT kSubmenuMenu = 9001;
// The tests rely on this shape: Alpha's first entry Sub has a submenu holding X, Beta holds Z, and
// Go at index 2 is a top-level command.
const MenuItemResource kSubmenuItems[] = {
    {0, 0, "&Alpha"}, {1, 0, "&Sub"}, {2, 9101, "&X"}, {1, 9102, "&Y"},
    {0, 0, "&Beta"},  {1, 9103, "&Z"}, {0, 9104, "&Go"},
};
const MenuResource kTestMenus[] = {{kSubmenuMenu, kSubmenuItems}};
const ResourceModule kTestModule{{}, kTestMenus, {}, {}, {}};

// Indices of top-level items of the program's main menu; Help is the last of the five, so Left
// from File wraps to it.
constexpr int kFile = 0, kEdit = 1, kHelp = 4;
// The program's Open item (the first of the file menu): the open question over the importers.
constexpr UINT kOpen = 314;

void Pump(int ms = 0)
{
    // qWait runs the event loop for the time given; processEvents then delivers what was posted
    // last, such as a popup being hidden and the next one opening.
    QTest::qWait(ms);
    QApplication::processEvents();
}

QMenu* ActivePopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

struct MenuBarTest : ::testing::Test {
    // Declared first so the application exists before the frame and its widgets are built, and is
    // destroyed after them.
    CWinApp app{"VelostraPI", VelostraPIResources()};
    CFrameWnd frame;
    CMenuBar* bar = new CMenuBar;
    QLineEdit* edit = new QLineEdit;
    // The ids of the commands whose handlers ran, in order.
    std::vector<UINT> ran;

    void SetUp() override
    {
        // Registered before any test loads the submenu menu; TearDown removes it again.
        RegisterResourceModule(&kTestModule);
        frame.setCentralWidget(edit);
        ASSERT_TRUE(bar->Create(&frame));
        ASSERT_TRUE(bar->LoadMenu(IDR_MAINFRAME));
        // Only these commands have handlers; each records its id in ran.
        for (UINT id : {kOpen, ID_EDIT_UNDO, 9101u, 9104u})
            frame.AddCommand(id, [this, id] { ran.push_back(id); });
        frame.resize(640, 240);
        frame.show();
        // The bar watches the frame's activation and the keys reach it through the frame, so the
        // tests wait until the frame is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        // Keys are sent to the line edit, so they reach the bar through its hook on the frame, and
        // those the bar leaves show up in the edit's text.
        edit->setFocus();
    }
    void TearDown() override
    {
        // A loop, since closing a submenu can leave its parent popup active; the next test then
        // starts with no popup open.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        UnregisterResourceModule(&kTestModule);
    }

    QPoint ItemCentre(int index) const
    {
        // Bar coordinates, as the bar's layout set them; the centre uses integer halves.
        const RECT& r = bar->GetItem(index)->m_rect;
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    QString PopupTitle() const { return ActivePopup() ? ActivePopup()->title() : QString(); }
    QMenu* ItemPopup(int index) const { return dynamic_cast<CMenuBarButton*>(bar->GetItem(index))->GetPopup(); }
};

TEST_F(MenuBarTest, TakesThePlaceOfTheFramesMenuBarWithOneButtonPerTopLevelEntry)
{
    CFrameWnd other;
    ASSERT_TRUE(other.LoadMenu(IDR_MAINFRAME));
    // The QPointer turns null when the frame's own menu bar widget is deleted, which shows that
    // the bar replaced it.
    QPointer<QWidget> native = other.menuWidget();
    auto* own = new CMenuBar;
    ASSERT_TRUE(own->Create(&other));
    ASSERT_TRUE(own->LoadMenu(IDR_MAINFRAME));
    Pump();
    EXPECT_EQ(other.menuWidget(), own);
    EXPECT_TRUE(native.isNull());
    ASSERT_EQ(own->GetItemCount(), 5);
    const char* const texts[] = {"ファイル(&F)", "編集(&E)", "表示(&V)", "ツール(&T)", "ヘルプ(&H)"};
    for (int i = 0; i < 5; ++i) {
        auto* button = dynamic_cast<CMenuBarButton*>(own->GetItem(i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetText().toStdString(), texts[i]);
        // Every top-level entry of the main menu has a popup, so each reports -1.
        EXPECT_EQ(button->GetCommandId(), -1);
    }
    EXPECT_EQ(dynamic_cast<CMenuBarButton*>(own->GetItem(0))->GetMnemonic(), QChar(u'F'));
    // A menu id without a resource fails and leaves the five items in place.
    EXPECT_FALSE(own->LoadMenu(4711));
    EXPECT_EQ(own->GetItemCount(), 5);
}

TEST_F(MenuBarTest, AltAloneMakesTheFirstItemHotAndAltAgainEndsIt)
{
    // A press and release of Alt with no other key makes the first item hot.
    QTest::keyClick(edit, Qt::Key_Alt);
    EXPECT_EQ(bar->GetTracking(), CMenuBar::kKeyHot);
    EXPECT_EQ(bar->GetHotItem(), kFile);
    EXPECT_TRUE(bar->GetItem(kFile)->Has(CMenuBarItem::kHot));
    QTest::keyClick(edit, Qt::Key_Alt);
    EXPECT_EQ(bar->GetTracking(), CMenuBar::kNone);
    EXPECT_EQ(bar->GetHotItem(), -1);
    // F10 does the same; with Shift it is an ordinary key.
    QTest::keyClick(edit, Qt::Key_F10);
    EXPECT_EQ(bar->GetHotItem(), kFile);
    QTest::keyClick(edit, Qt::Key_F10);
    EXPECT_EQ(bar->GetHotItem(), -1);
    // Shift with F10 must leave the bar untouched.
    QTest::keyClick(edit, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(bar->GetTracking(), CMenuBar::kNone);
}

TEST_F(MenuBarTest, AltWithAMnemonicOpensThatMenuAndLeavesNoHotItemBehind)
{
    QTest::keyClick(edit, Qt::Key_E, Qt::AltModifier);
    ASSERT_EQ(bar->GetOpenPopup(), ItemPopup(kEdit));
    EXPECT_EQ(bar->GetTracking(), CMenuBar::kPopup);
    EXPECT_TRUE(bar->GetItem(kEdit)->Has(CMenuBarItem::kPressed));
    // Opened from the keyboard, the popup starts on its first entry.
    ASSERT_NE(ActivePopup()->activeAction(), nullptr);
    EXPECT_EQ(ActivePopup()->activeAction(), frame.GetCommandAction(ID_EDIT_UNDO));
    QTest::keyClick(ActivePopup(), Qt::Key_Escape);
    // The popup hides by a queued event, so the bar's state is checked only after the events ran.
    Pump();
    EXPECT_EQ(bar->GetOpenPopup(), nullptr);
    EXPECT_EQ(bar->GetHotItem(), -1);
    EXPECT_FALSE(bar->GetItem(kEdit)->Has(CMenuBarItem::kPressed));
    // The next Alt on its own works as usual.
    QTest::keyClick(edit, Qt::Key_Alt);
    EXPECT_EQ(bar->GetHotItem(), kFile);
    // Alt with a key that is no mnemonic (an accelerator, say) is not the bar's: it reaches
    // the focused control and leaves no hot item.
    QTest::keyClick(edit, Qt::Key_Alt);
    QTest::keyClick(edit, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(bar->GetTracking(), CMenuBar::kNone);
    EXPECT_EQ(edit->text(), "q");
}

TEST_F(MenuBarTest, ArrowsMoveTheKeyboardHotItemWithWrapAndOpenItsPopup)
{
    QTest::keyClick(edit, Qt::Key_Alt);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(bar->GetHotItem(), kEdit);
    QTest::keyClick(edit, Qt::Key_Left);
    // From Edit, two steps left pass File and wrap to Help; one step right from Help wraps back to
    // File.
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(bar->GetHotItem(), kHelp);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(bar->GetHotItem(), kFile);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(bar->GetOpenPopup(), ItemPopup(kFile));
    QTest::keyClick(ActivePopup(), Qt::Key_Escape);
    Pump();
    // Escape ends keyboard tracking; other keys end it too and reach the focused control.
    QTest::keyClick(edit, Qt::Key_Alt);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(bar->GetTracking(), CMenuBar::kNone);
    QTest::keyClick(edit, Qt::Key_Alt);
    // Space opens the popup of the hot item, as Down did.
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_EQ(bar->GetOpenPopup(), ItemPopup(kFile));
    QTest::keyClick(ActivePopup(), Qt::Key_Escape);
    Pump();
    QTest::keyClick(edit, Qt::Key_Alt);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(bar->GetTracking(), CMenuBar::kNone);
}

TEST_F(MenuBarTest, MnemonicsWhileHotNeedNoAltAndOtherLettersAreSwallowed)
{
    QTest::keyClick(edit, Qt::Key_Alt);
    // While an item is hot a letter that is no mnemonic is neither typed nor ends the tracking.
    QTest::keyClick(edit, Qt::Key_Q);
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(bar->GetTracking(), CMenuBar::kKeyHot);
    QTest::keyClick(edit, Qt::Key_H);
    EXPECT_EQ(bar->GetOpenPopup(), ItemPopup(kHelp));
}

TEST_F(MenuBarTest, LeftAndRightInAnOpenPopupMoveToTheNeighbouringMenus)
{
    QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(bar->GetOpenPopup(), ItemPopup(kFile));
    // The popup has the key, so the bar sees Right through its filter on the open popup; the
    // switch to the next menu is complete only after the events ran.
    QTest::keyClick(ActivePopup(), Qt::Key_Right);
    Pump();
    EXPECT_EQ(bar->GetOpenPopup(), ItemPopup(kEdit));
    EXPECT_EQ(ActivePopup(), ItemPopup(kEdit));
    EXPECT_EQ(bar->GetHotItem(), kEdit);
    QTest::keyClick(ActivePopup(), Qt::Key_Left);
    Pump();
    EXPECT_EQ(ActivePopup(), ItemPopup(kFile));
    // Left from the first menu wraps to the last one.
    QTest::keyClick(ActivePopup(), Qt::Key_Left);
    Pump();
    EXPECT_EQ(ActivePopup(), ItemPopup(kHelp));
}

TEST_F(MenuBarTest, RightOnAnEntryWithASubmenuOpensTheSubmenuInstead)
{
    ASSERT_TRUE(bar->LoadMenu(kSubmenuMenu));
    QTest::keyClick(edit, Qt::Key_A, Qt::AltModifier);
    QMenu* alpha = ItemPopup(0);
    ASSERT_EQ(ActivePopup(), alpha);
    // Opened from the keyboard, Alpha's active entry is its first, Sub, whose submenu Right must
    // open.
    ASSERT_NE(alpha->activeAction()->menu(), nullptr);
    QTest::keyClick(alpha, Qt::Key_Right);
    Pump();
    QMenu* sub = ActivePopup();
    ASSERT_NE(sub, alpha);
    EXPECT_EQ(sub, alpha->activeAction()->menu());
    EXPECT_EQ(bar->GetHotItem(), 0);
    // Left in the submenu closes only the submenu.
    QTest::keyClick(sub, Qt::Key_Left);
    Pump();
    EXPECT_EQ(ActivePopup(), alpha);
    // From a plain entry of the submenu, Right goes on to the next menu.
    QTest::keyClick(alpha, Qt::Key_Right);
    Pump();
    ASSERT_EQ(ActivePopup(), alpha->activeAction()->menu());
    QTest::keyClick(ActivePopup(), Qt::Key_Right);
    Pump();
    EXPECT_EQ(ActivePopup(), ItemPopup(1));
    EXPECT_EQ(bar->GetHotItem(), 1);
}

TEST_F(MenuBarTest, CommandsRunThroughTheFramesRoutingAndItsEnableRule)
{
    // An update handler that disables Close; opening the popup must run it, so the actions' states
    // are current while the popup shows.
    frame.AddUpdate(ID_FILE_CLOSE, [](CCmdUI* ui) { ui->Enable(false); });
    QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(ActivePopup(), ItemPopup(kFile));
    EXPECT_TRUE(frame.GetCommandAction(kOpen)->isEnabled());
    EXPECT_FALSE(frame.GetCommandAction(ID_FILE_CLOSE)->isEnabled());
    // Return runs the active entry, Open, which the keyboard opening chose.
    QTest::keyClick(ActivePopup(), Qt::Key_Return);
    Pump();
    EXPECT_EQ(ran, std::vector<UINT>{kOpen});
    EXPECT_EQ(bar->GetTracking(), CMenuBar::kNone);
    // A top-level entry without a popup sends its command at once.
    ASSERT_TRUE(bar->LoadMenu(kSubmenuMenu));
    auto* go = dynamic_cast<CMenuBarButton*>(bar->GetItem(2));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetCommandId(), 9104);
    // A click on it sends the command straight to the frame and opens nothing.
    QTest::mouseClick(bar, Qt::LeftButton, {}, ItemCentre(2));
    Pump();
    EXPECT_EQ(ran, (std::vector<UINT>{kOpen, 9104u}));
    EXPECT_EQ(bar->GetOpenPopup(), nullptr);
}

TEST_F(MenuBarTest, ThePointerMakesItemsHotUntilItLeavesTheBar)
{
    QTest::mouseMove(bar, ItemCentre(kEdit));
    EXPECT_EQ(bar->GetTracking(), CMenuBar::kMouseHot);
    EXPECT_EQ(bar->GetHotItem(), kEdit);
    EXPECT_TRUE(bar->HasTimer(CMenuBar::kLeaveTimer));
    // The leave timer runs while an item is mouse-hot.
    EXPECT_EQ(bar->GetTimerPeriod(CMenuBar::kLeaveTimer), 100u);
    QTest::mouseMove(edit, edit->rect().center());
    // The wait spans more than two periods of the leave timer, so it fires with the pointer off
    // the bar, ends the hot state and stops itself.
    Pump(250);
    EXPECT_EQ(bar->GetHotItem(), -1);
    EXPECT_FALSE(bar->HasTimer(CMenuBar::kLeaveTimer));
}

TEST_F(MenuBarTest, WithAPopupOpenThePointerSwitchesMenusAndAPressOnTheItemClosesIt)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, ItemCentre(kEdit));
    ASSERT_EQ(ActivePopup(), ItemPopup(kEdit));
    // Opened by the mouse, no entry is chosen yet.
    EXPECT_EQ(ActivePopup()->activeAction(), nullptr);
    // Moving onto another item while a popup is open switches to that item's popup.
    QTest::mouseMove(bar, ItemCentre(2));
    Pump();
    EXPECT_EQ(ActivePopup(), ItemPopup(2));
    EXPECT_EQ(bar->GetHotItem(), 2);
    // With the popup open the press goes to the popup, as the window system delivers it.
    QMenu* open = ActivePopup();
    // The bar point is mapped through global coordinates into the popup's own coordinates, so the
    // click lands where the bar item is.
    QTest::mouseClick(open, Qt::LeftButton, {}, open->mapFromGlobal(bar->mapToGlobal(ItemCentre(2))));
    Pump();
    EXPECT_EQ(ActivePopup(), nullptr);
    EXPECT_EQ(bar->GetHotItem(), 2);
    // Closing by a press on its own item leaves that item hot under the mouse rather than ending
    // all tracking.
    EXPECT_EQ(bar->GetTracking(), CMenuBar::kMouseHot);
}

TEST_F(MenuBarTest, ItemsLookDisabledWhileTheFrameIsInactive)
{
    auto greyPixels = [this] {
        const QImage image = bar->grab().toImage();
        // Counts pixels whose colour equals the grey-text colour exactly; the mask drops the alpha
        // byte of both values.
        const QRgb grey = qRgb(GetRValue(GetSysColor(COLOR_GRAYTEXT)), GetGValue(GetSysColor(COLOR_GRAYTEXT)),
                               GetBValue(GetSysColor(COLOR_GRAYTEXT)));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (grey & 0xFFFFFF);
        return n;
    };
    // While the frame is active no text is grey.
    EXPECT_EQ(greyPixels(), 0);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    Pump();
    // Activating another window makes the bar draw its items as disabled, so grey text pixels
    // appear.
    EXPECT_GT(greyPixels(), 20);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    Pump();
    EXPECT_EQ(greyPixels(), 0);
}

TEST_F(MenuBarTest, ANarrowFrameWrapsTheItemsIntoRows)
{
    const int oneRow = bar->height();
    // At this width the five items no longer fit in one row.
    frame.resize(150, 240);
    Pump(50);
    EXPECT_GT(bar->height(), oneRow);
    // The height the bar gets matches the one it reports for its width, so the layout and the size
    // hint agree.
    EXPECT_EQ(bar->height(), bar->heightForWidth(bar->width()));
    int wraps = 0;
    for (int i = 0; i < bar->GetItemCount(); ++i) {
        const RECT& r = bar->GetItem(i)->m_rect;
        // No item reaches past the right edge of the bar.
        EXPECT_LE(r.right, bar->width()) << i;
        wraps += bar->GetItem(i)->Has(CMenuBarItem::kWrap);
    }
    // At least one item starts a new row, marked by its wrap flag.
    EXPECT_GE(wraps, 1);
}

} // namespace
