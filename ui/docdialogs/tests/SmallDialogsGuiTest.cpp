// The About box (its picture, a click, the minimum display time kept without blocking) and the
// comment search (options read back, command 200 to the view, hiding instead of closing).
#include "ui/docdialogs/AboutDlog.h"
#include "ui/docdialogs/AnoSearchDlog.h"

#include "platform/gui/Messages.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/docdialogs/tests/DocDialogsTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

namespace {


// Typing text the ASCII key helpers cannot type.
void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

struct SmallDialogsTest : ::testing::Test {
    ProgramResources resources;
    MessageRecorder messages;
};

} // namespace

TEST_F(SmallDialogsTest, TheAboutBoxIsItsPictureAndAClickClosesItAtOnce)
{
    CAboutDlog box(nullptr, 5000, std::string());
    bool clicked = false;
    QElapsedTimer clock;
    QTimer::singleShot(50, [&] {
        clock.start();
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(20, 20));
        clicked = true;
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_TRUE(clicked);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(box.IsClosedByClick());
    ASSERT_TRUE(box.GetPicture().IsValid());
    EXPECT_EQ(box.size(), QSize(400, 260));
    // Without a text only the picture shows.
    EXPECT_EQ(box.GetDlgItemText(IDC_ABOUT_TEXT), "");
}

TEST_F(SmallDialogsTest, TheAboutBoxWaitsOutItsMinimumTimeWhileTheProgramGoesOn)
{
    CAboutDlog box(nullptr, 1000, "Version 1.0");
    int ticks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(20);
    QElapsedTimer clock;
    qint64 remaining = 0; // what the box still owed when it was asked to close
    QTimer::singleShot(50, [&] {
        clock.start();
        QTest::keyClick(&box, Qt::Key_Escape);
        // Asked to close early: it stays.
        EXPECT_TRUE(box.isVisible());
        remaining = box.GetRemainingMs();
        EXPECT_GT(remaining, 0);
    });
    const int ticksBefore = ticks;
    EXPECT_EQ(box.DoModal(), IDOK);
    // A loaded machine may fire the 50 ms timer late, so the time owed is what is waited for.
    EXPECT_GE(clock.elapsed() + 1, remaining);
    EXPECT_FALSE(box.IsClosedByClick());
    EXPECT_EQ(box.GetDlgItemText(IDC_ABOUT_TEXT), "Version 1.0");
    // The event loop ran meanwhile: nothing slept.
    EXPECT_GT(ticks, ticksBefore + 1);
    // Shown long enough: a close is at once.
    CAboutDlog quick(nullptr, 0, std::string());
    QTimer::singleShot(20, [&] { quick.Finish(); });
    EXPECT_EQ(quick.DoModal(), IDOK);
}

TEST_F(SmallDialogsTest, TheModelessBoxAsAStartScreenStaysItsMinimumTimeAfterFinish)
{
    CAboutDlog splash(nullptr, 1000, "Reader");
    ASSERT_TRUE(splash.Create());
    ASSERT_TRUE(WaitUntil([&] { return splash.isVisible(); }));
    QElapsedTimer clock;
    clock.start();
    const qint64 remaining = splash.GetRemainingMs();
    // The program is ready at once: the box still keeps its time, then goes by itself.
    splash.Finish();
    EXPECT_TRUE(splash.isVisible());
    ASSERT_TRUE(WaitUntil([&] { return !splash.isVisible(); }));
    EXPECT_GT(remaining, 0);
    EXPECT_GE(clock.elapsed() + 1, remaining);
    EXPECT_EQ(splash.GetRemainingMs(), 0);
}

TEST_F(SmallDialogsTest, TheSearchPostsCommand200WithItsOptionsAndOnlyHides)
{
    CommandRecorder view;
    CAnoSearchDlog search(&view, &view);
    search.Show();
    QApplication::processEvents();
    ASSERT_TRUE(search.isVisible());
    EXPECT_FALSE(search.IsSearchDown());
    EXPECT_TRUE(search.IsDlgButtonChecked(IDC_SEARCH_UP));
    auto* edit = qobject_cast<QLineEdit*>(search.GetDlgItem(IDC_SEARCH_TEXT));
    ASSERT_NE(edit, nullptr);
    Type(edit, "港");
    QTest::mouseClick(search.GetDlgItem(IDC_SEARCH_MATCH_CASE), Qt::LeftButton);
    QTest::mouseClick(search.GetDlgItem(IDC_SEARCH_DOWN), Qt::LeftButton);
    EXPECT_FALSE(search.IsDlgButtonChecked(IDC_SEARCH_UP));
    QTest::mouseClick(search.GetDlgItem(IDC_SEARCH_NEXT), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(view.commands, std::vector<UINT>{ID_ANOFINDNEXT});
    EXPECT_EQ(search.GetSearchText(), "港");
    EXPECT_TRUE(search.IsMatchCase());
    EXPECT_FALSE(search.IsWildcard());
    EXPECT_TRUE(search.IsSearchDown());

    // Enter in the text searches again.
    Type(edit, "の朝");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(view.commands.size(), 2u);
    EXPECT_EQ(search.GetSearchText(), "港の朝");

    // "終了" and the close box hide it; shown again it keeps the options.
    QTest::mouseClick(search.GetDlgItem(IDCANCEL), Qt::LeftButton);
    EXPECT_FALSE(search.isVisible());
    search.Show();
    QApplication::processEvents();
    search.close();
    EXPECT_FALSE(search.isVisible());
    search.Show();
    EXPECT_EQ(search.GetDlgItemText(IDC_SEARCH_TEXT), "港の朝");
    EXPECT_TRUE(search.IsDlgButtonChecked(IDC_SEARCH_DOWN));
    EXPECT_EQ(view.commands.size(), 2u);
}

namespace {

// The view's side of command 200: the comment pane searches with the dialog's options.
class SearchingView : public CWnd {
public:
    SearchingView() : pane(new APhotoCommentPane(this)), search(this, this)
    {
        pane->setGeometry(0, 0, 560, 620);
        pane->SetOwner(this);
        pane->SetContentLoaded(true);
    }
    APhotoCommentPane* pane;
    CAnoSearchDlog search;
    std::vector<bool> found;

protected:
    bool OnCommand(WPARAM wParam, LPARAM) override
    {
        if (LOWORD(wParam) == ID_ANOFINDNEXT)
            found.push_back(pane->FindNext(search.GetSearchText(), search.IsSearchDown(), search.IsMatchCase(),
                                           search.IsWildcard()));
        return true;
    }
};

} // namespace

TEST_F(SmallDialogsTest, TheSearchFindsCommentsInTheCommentPaneBothWays)
{
    SearchingView view;
    CAnoEntryArray entries;
    for (const char* text : {"港の朝", "山の上", "Harbour 港の夜", "海"})
        entries.emplace_back(0, MakeAnnotation(kAnoKindText, {0, 0, 10, 10}, text));
    ASSERT_TRUE(view.pane->SetContent(entries));
    view.search.Show();
    QApplication::processEvents();
    auto next = [&] {
        QTest::mouseClick(view.search.GetDlgItem(IDC_SEARCH_NEXT), Qt::LeftButton);
        QApplication::processEvents();
        return view.pane->GetTree()->GetCurrent();
    };
    Type(view.search.GetDlgItem(IDC_SEARCH_TEXT), "港");
    QTest::mouseClick(view.search.GetDlgItem(IDC_SEARCH_DOWN), Qt::LeftButton);
    // Row 0 of the tree is the document itself; the annotations follow.
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 3);
    EXPECT_EQ(next(), 1) << "round to the start";
    QTest::mouseClick(view.search.GetDlgItem(IDC_SEARCH_UP), Qt::LeftButton);
    EXPECT_EQ(next(), 3) << "upwards from the first";
    // Letter case counts only when asked.
    view.search.SetDlgItemText(IDC_SEARCH_TEXT, "harbour");
    EXPECT_EQ(next(), 3);
    QTest::mouseClick(view.search.GetDlgItem(IDC_SEARCH_MATCH_CASE), Qt::LeftButton);
    EXPECT_EQ(next(), 3);
    EXPECT_EQ(view.found, (std::vector<bool>{true, true, true, true, true, false}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, LoadStringResource(6280));
}
