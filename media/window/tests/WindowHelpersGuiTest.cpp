// The window, edit, scroll and shell helpers on real widgets, with real key events where the
// user's typing matters, and the program's own resources where they show a message or a bitmap.
#include "media/image/Dib.h"
#include "media/util/ProfileSettings.h"
#include "media/window/EditHelpers.h"
#include "media/window/ScrollHelpers.h"
#include "media/window/ShellHelpers.h"
#include "media/window/WindowRects.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Gives the resource module that CWinApp is built with in the message and bitmap tests below.
const ResourceModule* VelostraPIResources();

namespace {

TEST(WindowRects, ChildAndDialogItemRectanglesInTheParentsClientCoordinates)
{
    CWnd dialog;
    dialog.resize(300, 200);
    auto* group = new QWidget(&dialog);
    // The group sits at (5, 6) and the label at (10, 20) inside it, so in the dialog the label is
    // at (15, 26), 100 x 30.
    group->setGeometry(5, 6, 200, 100);
    auto* label = new QLabel(QStringLiteral("ラベル"), group);
    label->setGeometry(10, 20, 100, 30);
    CWndBase::SetControlId(label, 1051);
    dialog.show();

    // Filled with ones so the test can see the rectangle overwritten.
    RECT r{1, 1, 1, 1};
    ASSERT_TRUE(GetChildWindowRect(&r, &dialog, label));
    EXPECT_EQ(r, (RECT{15, 26, 115, 56}));
    ASSERT_TRUE(GetChildWindowRect(&r, group, label));
    EXPECT_EQ(r, (RECT{10, 20, 110, 50}));
    ASSERT_TRUE(GetDlgItemRect(&r, &dialog, 1051));
    EXPECT_EQ(r, (RECT{15, 26, 115, 56}));

    r = RECT{1, 1, 1, 1};
    // An unknown id still empties the rectangle before answering FALSE.
    EXPECT_FALSE(GetDlgItemRect(&r, &dialog, 999));
    EXPECT_EQ(r, RECT{});
    EXPECT_FALSE(GetChildWindowRect(&r, nullptr, label));
    EXPECT_FALSE(GetDlgItemRect(&r, nullptr, 1051));
}

TEST(WindowRects, TheWindowUnderAScreenPointBelongsToTheMainWindow)
{
    // Before any CWinApp exists there is no main window to look under.
    EXPECT_EQ(ChildWindowFromScreenPoint(10, 10), nullptr) << "no application";
    CWinApp app{"テスト"};
    EXPECT_EQ(ChildWindowFromScreenPoint(10, 10), nullptr) << "no main window";

    CWnd main;
    main.setGeometry(100, 100, 300, 200);
    auto* button = new QWidget(&main);
    button->setGeometry(10, 10, 50, 20);
    app.SetMainWnd(&main);
    main.show();
    // A dialog whose parent is the main window counts as part of it; the stranger has no parent.
    CWnd owned(&main);
    owned.setWindowFlags(Qt::Dialog);
    owned.setGeometry(600, 100, 100, 100);
    owned.show();
    CWnd stranger;
    stranger.setGeometry(100, 500, 100, 100);
    stranger.show();
    // Waiting on the last window shown lets every window be mapped before widgetAt looks for them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stranger));

    // (120, 120) is (20, 20) in the main window, inside the child at (10, 10) sized 50 x 20. (250,
    // 250) has no child there, so the main window itself comes back.
    EXPECT_EQ(ChildWindowFromScreenPoint(120, 120), button);
    EXPECT_EQ(ChildWindowFromScreenPoint(250, 250), &main);
    EXPECT_EQ(ChildWindowFromScreenPoint(650, 150), &owned) << "dialogs the main window owns count";
    EXPECT_EQ(ChildWindowFromScreenPoint(150, 550), nullptr) << "another window";
    EXPECT_EQ(ChildWindowFromScreenPoint(1000, 900), nullptr) << "nothing there";
}

// A window comes back where it was kept; a rectangle from a settings file that the window
// could not have had (larger than the screen, partly or wholly off it) is fitted or refused.
TEST(WindowRects, AWindowsRectangleIsKeptInTheSettingsAndComesBackOnTheScreen)
{
    // The settings go to the scratch folder through these variables. The settings path is cleared
    // at the end so later tests start without one.
    ScratchFolder scratch;
    ScopedEnv user("PVX_REGISTRY_USER_DIR", scratch.Path());
    ScopedEnv machine("PVX_REGISTRY_MACHINE_DIR", scratch.Path());
    SetSettingsPath("SOFTWARE\\Pelora\\Test");
    CWinApp app{"テスト"}; // the display area comes from the application
    CWnd frame;
    frame.setGeometry(40, 50, 320, 240);
    SaveWindowRect(&frame, "Settings", "ViewerFrame");
    RECT r{};
    ASSERT_TRUE(ReadSettingRect("Settings", "ViewerFrame", &r));
    // The stored rectangle holds right and bottom as left + width and top + height.
    EXPECT_EQ(r, (RECT{40, 50, 360, 290}));

    const QRect screen = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    struct Case {
        RECT stored;
        bool restored;
        QRect geometry;
    };
    // The saved rectangle comes back as it was, and an oversized one is cut to the available area.
    // One 200 wide that crosses the right edge moves left until its exclusive right,
    // screen.right() + 1, meets the edge, so left = screen.right() - 199. One wholly right of the
    // screen is refused.
    for (const Case& c : {Case{{40, 50, 360, 290}, true, QRect(40, 50, 320, 240)},
                          Case{{0, 0, 0x7fffffff, 0x7fffffff}, true, screen},
                          Case{{screen.right() - 99, 10, screen.right() + 101, 110}, true,
                               QRect(screen.right() - 199, 10, 200, 100)},
                          Case{{screen.right() + 1, 0, screen.right() + 400, 300}, false, QRect(1, 2, 30, 40)}}) {
        SCOPED_TRACE(std::to_string(c.stored.left) + "," + std::to_string(c.stored.top) + "," +
                     std::to_string(c.stored.right) + "," + std::to_string(c.stored.bottom));
        WriteSettingRect("Settings", "ViewerFrame", c.stored);
        CWnd restored;
        // A known geometry is set first, so a refused case can show the window untouched.
        restored.setGeometry(1, 2, 30, 40);
        EXPECT_EQ(RestoreWindowRect(&restored, "Settings", "ViewerFrame"), c.restored);
        EXPECT_EQ(restored.geometry(), c.geometry);
    }
    CWnd none;
    // A name never written gives false.
    EXPECT_FALSE(RestoreWindowRect(&none, "Settings", "Nothing"));
    SetSettingsPath("");
}

// ---- edits ----------------------------------------------------------------------------------

TEST(EditHelpers, SelectionsInBytesOfTheText)
{
    QLineEdit line(QStringLiteral("あいうabc"));
    QPlainTextEdit plain(QStringLiteral("あいうabc"));
    // A single-line and a multi-line edit must give the same byte offsets.
    for (QWidget* edit : {static_cast<QWidget*>(&line), static_cast<QWidget*>(&plain)}) {
        SCOPED_TRACE(edit->metaObject()->className());
        // Each of the first three characters is 3 bytes, so bytes 3 to 9 cover the second and
        // third, and a to c are bytes 9 to 11.
        ASSERT_TRUE(EditSetSelBytes(edit, 3, 9));
        int start = -1, end = -1;
        ASSERT_TRUE(EditGetSelBytes(edit, &start, &end));
        EXPECT_EQ(start, 3);
        EXPECT_EQ(end, 9);
        EXPECT_TRUE(EditHasSelection(edit));
        EXPECT_TRUE(EditCanCut(edit));
        // The caret goes where the end says, also before the anchor.
        ASSERT_TRUE(EditSetSelBytes(edit, 10, 3));
        // Read back, the offsets come sorted: start 3, end 10.
        EditGetSelBytes(edit, &start, &end);
        EXPECT_EQ(start, 3);
        EXPECT_EQ(end, 10);
        // An offset inside a character moves on to the character's end.
        ASSERT_TRUE(EditSetSelBytes(edit, 4, 4));
        EditGetSelBytes(edit, &start, &end);
        EXPECT_EQ(start, 6);
        EXPECT_EQ(end, 6);
        EXPECT_FALSE(EditHasSelection(edit));
    }
    // The last call left only a caret, so nothing is selected.
    EXPECT_EQ(line.selectedText(), QString());
    EditSetSelBytes(&line, 3, 9);
    EXPECT_EQ(line.selectedText(), QStringLiteral("いう"));
    line.setReadOnly(true);
    EXPECT_FALSE(EditCanCut(&line));

    QLabel notAnEdit;
    int start = 0;
    EXPECT_FALSE(EditGetSelBytes(&notAnEdit, &start, nullptr));
    EXPECT_FALSE(EditHasSelection(nullptr));
    EXPECT_FALSE(EditSetSelBytes(nullptr, 0, 0));
    EXPECT_FALSE(LimitEditText(nullptr, 3));
}

TEST(EditHelpers, ClipboardTextForAnEdit)
{
    QLineEdit line;
    // Text set through Qt's clipboard must show up as the CF_TEXT format the helper asks for.
    QApplication::clipboard()->setText(QStringLiteral("貼り付け"));
    EXPECT_TRUE(ClipboardHasText(&line));
    EXPECT_FALSE(ClipboardHasText(nullptr));
    // Mime data with no formats leaves no text to paste.
    QApplication::clipboard()->setMimeData(new QMimeData);
    EXPECT_FALSE(ClipboardHasText(&line));
}

TEST(EditHelpers, TypingBeyondTheLimitLosesWhatWasTypedBeforeTheCaret)
{
    QLineEdit title(QStringLiteral("あいうえ"));
    // Every text change, typed or set, runs the limit of 5 characters.
    QObject::connect(&title, &QLineEdit::textChanged, [&] { LimitEditText(&title, 5); });
    title.setCursorPosition(2);
    // After x the text has 5 characters and y makes 6. y, typed just before the caret, is removed,
    // so the caret stays after x at 3.
    QTest::keyClicks(&title, QStringLiteral("xy"));
    EXPECT_EQ(title.text(), QStringLiteral("あいxうえ"));
    EXPECT_EQ(title.cursorPosition(), 3);

    // With the caret at the end the text is cut at the end.
    title.setText(QStringLiteral("abcd"));
    title.end(false);
    // abcdef would be 6 characters with the caret at the end, so the end is cut and f goes.
    QTest::keyClicks(&title, QStringLiteral("ef"));
    EXPECT_EQ(title.text(), QStringLiteral("abcde"));

    // A paste in the middle loses its own end, not the text after it.
    title.setText(QStringLiteral("abcde"));
    title.setSelection(1, 2);
    // Replacing bc with three characters gives 6 characters with the caret at 4. The character
    // before the caret goes, leaving the caret at 3.
    title.insert(QStringLiteral("一二三"));
    EXPECT_EQ(title.text(), QStringLiteral("a一二de"));
    EXPECT_EQ(title.cursorPosition(), 3);
}

TEST(EditHelpers, OnlyDigitsStayAndTheCaretKeepsItsPlace)
{
    QLineEdit number;
    std::string bound;
    // textEdited comes only from the user's editing, not from setText, so the filter's own
    // write-back does not call it again.
    QObject::connect(&number, &QLineEdit::textEdited, [&] { FilterEditDigits(&number, &bound); });
    number.setText(QStringLiteral("1234"));
    number.setCursorPosition(2);
    // An x typed at position 2 is removed and the caret stays at 2. A 5 typed there stays, moving
    // the caret to 3, and the kept text reaches bound.
    QTest::keyClicks(&number, QStringLiteral("x"));
    EXPECT_EQ(number.text(), QStringLiteral("1234"));
    EXPECT_EQ(number.cursorPosition(), 2);
    QTest::keyClicks(&number, QStringLiteral("5"));
    EXPECT_EQ(number.text(), QStringLiteral("12534"));
    EXPECT_EQ(bound, "12534");
    EXPECT_EQ(number.cursorPosition(), 3);
}

// ---- scroll bars ----------------------------------------------------------------------------

TEST(ScrollHelpers, RangeAndPageAsThePlatformCountsThem)
{
    QScrollArea area;
    // Platform max 99 with a page of 10: the last position is 99 - 10 + 1 = 90, which becomes Qt's
    // maximum.
    ASSERT_TRUE(SetScrollRangeAndPage(&area, SB_VERT, 0, 99, TRUE, 10));
    QScrollBar* bar = area.verticalScrollBar();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 90) << "the last page starts at 90";
    EXPECT_EQ(bar->pageStep(), 10);
    int min = -1, max = -1;
    // The stored maximum still matches Qt's range, so 99 comes back rather than 90 + 9.
    ASSERT_TRUE(GetScrollRangeEx(&area, SB_VERT, &min, &max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 99);
    ASSERT_TRUE(SetScrollPosEx(&area, SB_VERT, 95, TRUE));
    EXPECT_EQ(bar->value(), 90);

    // A page larger than the content leaves nothing to scroll; the range reads back as set.
    SetScrollRangeAndPage(&area, SB_VERT, 0, 9, TRUE, 20);
    // The page is clamped to the 10 units there are, so no position past 0 remains.
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    GetScrollRangeEx(&area, SB_VERT, &min, &max);
    EXPECT_EQ(max, 9);

    // A window with scroll bars of its own (as the image control has), and a bar itself.
    CWnd window;
    // A window's direct child bars are found by their orientation.
    auto* horizontal = new QScrollBar(Qt::Horizontal, &window);
    auto* vertical = new QScrollBar(Qt::Vertical, &window);
    EXPECT_EQ(GetWindowScrollBar(&window, SB_HORZ), horizontal);
    EXPECT_EQ(GetWindowScrollBar(&window, SB_VERT), vertical);
    ASSERT_TRUE(SetScrollRangeAndPage(horizontal, SB_CTL, 10, 209, FALSE, 50));
    // 10..209 with a page of 50 leaves 209 - 50 + 1 = 160 as the last position.
    EXPECT_EQ(horizontal->maximum(), 160);
    // Someone else moved the range: it reads back from the bar.
    horizontal->setRange(0, 100);
    GetScrollRangeEx(horizontal, SB_CTL, &min, &max);
    EXPECT_EQ(min, 0);
    // The stored 209 no longer fits, so max is the bar's 100 plus the page less one: 149.
    EXPECT_EQ(max, 149);
    // A CWnd is no scroll bar, so SB_CTL finds nothing.
    EXPECT_FALSE(SetScrollPosEx(&window, SB_CTL, 3, TRUE));
    EXPECT_FALSE(GetScrollRangeEx(nullptr, SB_VERT, &min, &max));
}

// ---- shell ----------------------------------------------------------------------------------

TEST(ShellHelpers, DroppedFilesLoseTheirQuotesAndAreAppended)
{
    std::vector<std::string> files{"/already/there"};
    // The unique_ptr owns the mime data. One name holds quotes and one holds multi-byte
    // characters.
    std::unique_ptr<QMimeData> drop(MakeFileListMimeData({"/tmp/a \"b\".jpg", "/tmp/写真.pvx"}));
    ASSERT_TRUE(GetDroppedFiles(drop.get(), files));
    EXPECT_EQ(files, (std::vector<std::string>{"/already/there", "/tmp/a b.jpg", "/tmp/写真.pvx"}));

    std::vector<std::string> none;
    QMimeData text;
    text.setText(QStringLiteral("no files"));
    // Plain text is no file list, so nothing is added and the answer is FALSE.
    EXPECT_FALSE(GetDroppedFiles(&text, none));
    EXPECT_FALSE(GetDroppedFiles(nullptr, none));
    EXPECT_TRUE(none.empty());
}

TEST(ShellHelpers, IconIndexesStandForKindsOfIcons)
{
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "a/b");
    ScratchFolder::WriteFile(scratch / "one.jpg", "");
    ScratchFolder::WriteFile(scratch / "two.jpg", "");
    ScratchFolder::WriteFile(scratch / "note.txt", "");
    auto index = [](const std::string& path, UINT flags = 0) {
        int i = -1;
        EXPECT_TRUE(GetFileIconIndex(path, &i, flags));
        return i;
    };
    // Every plain folder shares one index, and the open icon is a different kind.
    const int folder = index(scratch / "a");
    EXPECT_EQ(index(scratch / "a/b"), folder);
    EXPECT_NE(index(scratch / "a", SHGFI_OPENICON), folder);
    // Two files of one type share an index.
    EXPECT_EQ(index(scratch / "one.jpg"), index(scratch / "two.jpg"));
    EXPECT_EQ(index(scratch / "missing.jpg"), index(scratch / "one.jpg")) << "the name tells the type";
    EXPECT_NE(index(scratch / "note.txt"), index(scratch / "one.jpg"));
    EXPECT_NE(index(""), folder);
    EXPECT_NE(index("/"), folder);

    CSystemImageList* small = GetSystemImageList(FALSE);
    CSystemImageList* large = GetSystemImageList(TRUE);
    EXPECT_EQ(small->GetIconSize(), QSize(16, 16));
    EXPECT_EQ(large->GetIconSize(), QSize(32, 32));
    EXPECT_EQ(small->GetImageCount(), large->GetImageCount());
    // This test alone meets six kinds: folder, open folder, two file types, desktop and root.
    EXPECT_GE(small->GetImageCount(), 6);
    EXPECT_FALSE(small->GetIcon(folder).isNull());
    // An index one past the last is out of range and gives a null icon.
    EXPECT_TRUE(small->GetIcon(small->GetImageCount()).isNull());
}

TEST(ShellHelpers, AFileTheUserCannotWriteIsReportedAsReadOnly)
{
    CWinApp app{"VelostraPI", VelostraPIResources()};
    std::vector<std::string> shown;
    // Captures each message text instead of showing a box, answering OK. The service is reset at
    // the end.
    SetMessageBoxService([&](const MessageBoxRequest& r) {
        shown.push_back(r.text);
        return IDOK;
    });
    ScratchFolder scratch;
    const std::string path = scratch / "locked.pvx";
    ScratchFolder::WriteFile(path, "x");
    // Freshly written, the file is writable. Mode 0444 then leaves every user read-only access.
    EXPECT_FALSE(WarnIfReadOnly(path));
    ::chmod(path.c_str(), 0444);
    EXPECT_TRUE(WarnIfReadOnly(path));
    ASSERT_EQ(shown.size(), 1u);
    // The message is the path, a newline, then the resource text.
    EXPECT_EQ(shown[0], path + "\nこのファイルは読み取り専用です");
    EXPECT_FALSE(WarnIfReadOnly(scratch / "missing.pvx"));
    SetMessageBoxService(nullptr);
}

TEST(ShellHelpers, BitmapResourcesOfTheProgramLoadAsDibs)
{
    CDib dib;
    // Without a CWinApp carrying the resources the bitmap cannot load.
    EXPECT_FALSE(dib.LoadResource(IDB_TOOLBAR)) << "no application, no resources";
    CWinApp app{"VelostraPI", VelostraPIResources()};
    ASSERT_TRUE(dib.LoadResource(IDB_TOOLBAR));
    const QImage strip = LoadImageResource(IDB_TOOLBAR);
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(dib.GetSize(), (SIZE{strip.width(), strip.height()}));
    // Every fifth column of every third row is compared, colour by colour, with the decoded image.
    for (int y = 0; y < strip.height(); y += 3) {
        for (int x = 0; x < strip.width(); x += 5) {
            const QRgb p = strip.pixel(x, y);
            ASSERT_EQ(dib.GetPixel(x, y), RGB(qRed(p), qGreen(p), qBlue(p))) << x << "," << y;
        }
    }
    // Id 1 names no bitmap in the resources.
    EXPECT_FALSE(dib.LoadResource(1)) << "no such bitmap";
}

} // namespace
