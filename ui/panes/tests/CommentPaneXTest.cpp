// The comment pane in a real window on the X server, driven with the server's own pointer and
// keyboard (xdotool): an entry selected, the title typed, an entry dragged to a new place and
// one edited in place; screenshots of each step are kept.
#include "ui/panes/APhotoCommentPane.h"

#include "core/AppSettings.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/PaneCommands.h"
#include "ui/panes/tests/PaneTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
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

TEST(CommentPaneOnX, SelectTypeDragAndEditWithTheRealPointer)
{
    ProgramResources resources;
    ScratchFolder folder;
    GetAppSettings().userName = "Kanako";
    GetAppSettings().showDateTime = 1;
    PaneTestOwner owner;
    owner.setWindowTitle(QStringLiteral("comment pane"));
    owner.resize(720, 560);
    owner.move(40, 40);
    auto* pane = new APhotoCommentPane(&owner);
    pane->setGeometry(0, 0, 720, 560);
    pane->SetOwner(&owner);
    owner.pane = pane;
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

} // namespace
