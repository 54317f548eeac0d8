// The comment pane in a real window on the X server, driven with the server's own pointer and
// keyboard (xdotool): an entry selected, the title typed, an entry dragged to a new place and
// one edited in place, a label of one overlong word wrapped; screenshots of each step are kept.
#include "ui/panes/APhotoCommentPane.h"

#include "core/AppSettings.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/PaneCommands.h"
#include "ui/panes/tests/PaneTestSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString Num(int v)
{
    return QString::number(v);
}

QStringList Move(QPoint p)
{
    return {"mousemove", Num(p.x()), Num(p.y())};
}

// The pane filling an owner window of the given size at the screen's top left.
APhotoCommentPane* MakePane(PaneTestOwner& owner, QSize size)
{
    owner.setWindowTitle(QStringLiteral("comment pane"));
    owner.resize(size);
    owner.move(40, 40);
    auto* pane = new APhotoCommentPane(&owner);
    pane->setGeometry(QRect(QPoint(0, 0), size));
    pane->SetOwner(&owner);
    owner.pane = pane;
    return pane;
}

TEST(CommentPaneOnX, SelectTypeDragAndEditWithTheRealPointer)
{
    ProgramResources resources;
    ScratchFolder folder;
    GetAppSettings().userName = "Kanako";
    GetAppSettings().showDateTime = 1;
    PaneTestOwner owner;
    APhotoCommentPane* pane = MakePane(owner, QSize(720, 560));
    CAnoEntryArray entries;
    entries.emplace_back(0, MakeTextItem("港の朝: 漁船が戻ってくる"));
    entries.emplace_back(1, MakeTextItem("左の船は三隻目"));
    entries.emplace_back(2, MakeTextItem("船名が読める"));
    entries.emplace_back(1, MakeSoundItem(folder.Path()));
    entries.emplace_back(0, MakeImageItem("灯台"));
    entries.emplace_back(0, MakeTextItem("Sky over the harbour, with a long line of text that wraps inside the row"));
    ASSERT_TRUE(pane->SetContent(entries));
    pane->SetContentLoaded(true);
    pane->SetTitleText("港");
    CAPhotoTree* tree = pane->GetTree();
    owner.show();
    ASSERT_TRUE(WaitUntilShown(&owner));
    SaveScreenScreenshot(&owner, "commentpane_loaded");

    const auto global = [tree](QPoint p) { return tree->viewport()->mapToGlobal(p); };
    // Select the second entry by its text.
    ASSERT_EQ(RunXdoTool(Move(global(TextPoint(tree, 2))) << "click" << "1"), 0);
    EXPECT_TRUE(WaitUntil([&] { return tree->GetCurrent() == 2; }));
    EXPECT_TRUE(WaitUntil([&] { return owner.Count(ID_COMMENTSELCHANGED) == 1; }));
    EXPECT_TRUE(pane->GetDlgItem(1055)->isEnabled());
    SaveScreenScreenshot(&owner, "commentpane_selected");

    // Type into the title.
    auto* title = qobject_cast<QLineEdit*>(pane->GetDlgItem(APhotoCommentPane::kTitleEditId));
    ASSERT_EQ(RunXdoTool(Move(title->mapToGlobal(QPoint(title->width() - 5, title->height() / 2))) << "click" << "1"), 0);
    EXPECT_TRUE(WaitUntil([&] { return title->hasFocus(); }));
    ASSERT_EQ(RunXdoTool({"type", "--delay", "20", " harbour"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return pane->GetTitleText() == "港 harbour"; })) << pane->GetTitleText();
    EXPECT_TRUE(WaitUntil([&] { return owner.Count(ID_TITLECHANGED) == 8; }));

    // Drag the last top-level entry above the first.
    const QPoint from = global(TextPoint(tree, 6));
    const QPoint to = global(TextPoint(tree, 1));
    ASSERT_EQ(RunXdoTool(Move(from) << "mousedown" << "1"), 0);
    EXPECT_TRUE(WaitUntil([&] { return tree->IsDragging(); }));
    ASSERT_EQ(RunXdoTool(Move(from - QPoint(0, 20))), 0);
    ASSERT_EQ(RunXdoTool(Move(to)), 0);
    EXPECT_TRUE(WaitUntil([&] { return tree->GetDropTarget() == 1; }));
    QTest::qWait(50);
    SaveScreenScreenshot(&owner, "commentpane_dragging");
    ASSERT_EQ(RunXdoTool({"mouseup", "1"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return tree->GetAnoItem(1).GetText().rfind("Sky", 0) == 0; }));
    EXPECT_EQ(tree->GetAnoItem(2).GetText(), "港の朝: 漁船が戻ってくる");
    EXPECT_EQ(tree->GetLevel(3), 1);
    EXPECT_TRUE(WaitUntil([&] { return owner.Count(ID_COMMENTCHANGED) == 1; }));

    // Right-click the third entry, type at its end, and click elsewhere to finish.
    ASSERT_EQ(RunXdoTool(Move(global(TextPoint(tree, 3))) << "click" << "3"), 0);
    EXPECT_TRUE(WaitUntil([&] { return tree->GetEditControl() && tree->GetEditControl()->hasFocus(); }));
    EXPECT_EQ(tree->GetEditedIndex(), 3);
    ASSERT_EQ(RunXdoTool({"type", "--delay", "20", " (port)"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return tree->GetEditControl()->toPlainText().endsWith("(port)"); }));
    SaveScreenScreenshot(&owner, "commentpane_editing");
    ASSERT_EQ(RunXdoTool(Move(title->mapToGlobal(QPoint(5, 5))) << "click" << "1"), 0);
    EXPECT_TRUE(WaitUntil([&] { return !tree->IsEditing(); }));
    EXPECT_EQ(tree->GetAnoItem(3).GetText(), "左の船は三隻目 (port)");
    EXPECT_EQ(tree->GetAnoItem(3).GetAuthor(), "Kanako");
    SaveScreenScreenshot(&owner, "commentpane_edited");
}

// A label that is one word of 600 letters breaks at the line's end like the text of an edit:
// its row is as tall as the wrapped lines, every line is drawn inside the outline, and the
// in-place edit opened on it by a right click shows the whole text from its first line.
TEST(CommentPaneOnX, AWordLongerThanTheLineWrapsInTheRowAndItsEdit)
{
    ProgramResources resources;
    GetAppSettings().showDateTime = 0;
    PaneTestOwner owner;
    APhotoCommentPane* pane = MakePane(owner, QSize(720, 560));
    const std::string word(600, 'W');
    CAnoEntryArray entries;
    entries.emplace_back(0, MakeTextItem("港"));
    entries.emplace_back(0, MakeTextItem(word));
    entries.emplace_back(0, MakeTextItem("灯台"));
    ASSERT_TRUE(pane->SetContent(entries));
    pane->SetContentLoaded(true);
    CAPhotoTree* tree = pane->GetTree();
    owner.show();
    ASSERT_TRUE(WaitUntilShown(&owner));
    SaveScreenScreenshot(&owner, "commentpane_long_word");

    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(tree->GetAnoItem(2).GetFont()));
    const QFontMetrics metrics(font.ToQFont());
    const RECT text = tree->GetTextRect(2);
    ASSERT_LE(text.right, tree->viewport()->width());
    const int lines = (metrics.horizontalAdvance(QString::fromStdString(word)) + text.Width() - 1) / text.Width();
    ASSERT_GT(lines, 3);
    EXPECT_GE(text.Height(), lines * metrics.height()) << "the row holds every line";
    EXPECT_EQ(tree->GetItemRect(3).top, tree->GetItemRect(2).bottom + 9);
    // Letters on the last line: the word was drawn down to the row's bottom.
    const QImage shown = tree->viewport()->grab().toImage();
    int ink = 0;
    for (int y = text.bottom - metrics.height(); y < text.bottom; ++y)
        for (int x = text.left; x < text.right; ++x)
            ink += shown.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(ink, 20) << "the last line is drawn";

    const QPoint last = tree->viewport()->mapToGlobal(QPoint(text.left + 12, text.bottom - 8));
    ASSERT_EQ(RunXdoTool(Move(last) << "click" << "3"), 0);
    ASSERT_TRUE(WaitUntil([&] { return tree->GetEditControl() && tree->GetEditControl()->hasFocus(); }));
    QPlainTextEdit* edit = tree->GetEditControl();
    QTest::qWait(50);
    SaveScreenScreenshot(&owner, "commentpane_long_word_editing");
    EXPECT_EQ(edit->toPlainText().size(), 600);
    EXPECT_GE(edit->height(), text.Height()) << "the edit covers the wrapped text";
    EXPECT_EQ(edit->verticalScrollBar()->maximum(), 0) << "no line of the text is scrolled out of the edit";
    EXPECT_EQ(edit->verticalScrollBar()->value(), 0);
    tree->EndEdit();
}

} // namespace
