// Status-bar help for the control under the pointer, with the program's own string table: which
// text each kind of control id gives, the pane it goes to, and when the pane is left alone.
#include "controls/statushelp/StatusBarHelp.h"

#include "controls/bars/StatusBarEx.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WndBase.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr UINT kOwnText = 1073;     // shows its own window text
constexpr UINT kRegistered = 2500;  // has a registered text
constexpr UINT kStringId = IDS_READONLY; // 1000..9999: its string resource
constexpr UINT kCommand = 57601;     // a command: the first line of its prompt
constexpr UINT kAboveCommands = 0xEF10;
constexpr UINT kUnknown = 150;

struct StatusBarHelpTest : ::testing::Test {
    CWinApp app{"VelostraPI", VelostraPIResources()};
    CFrameWnd frame;
    CStatusBarEx* statusBar = new CStatusBarEx;
    QWidget* panel = new QWidget;
    std::map<UINT, QWidget*> controls;
    std::unique_ptr<CStatusBarHelp> help;

    void SetUp() override
    {
        frame.setStatusBar(statusBar);
        frame.CreateStatusPanes({{32790, 0}, {32852, 40}, {32852, 80}});
        auto* layout = new QVBoxLayout(panel);
        for (UINT id : {kOwnText, kRegistered, kStringId, kCommand, kAboveCommands, kUnknown}) {
            QWidget* w = id == kOwnText ? static_cast<QWidget*>(new QPushButton("追加")) : new QLabel(QString::number(id));
            CWndBase::SetControlId(w, id);
            layout->addWidget(w);
            controls[id] = w;
        }
        // A part of a control without an id of its own stands for the control.
        auto* inner = new QLabel("inner", controls[kCommand]);
        inner->move(0, 0);
        controls[0] = inner;
        frame.setCentralWidget(panel);
        frame.resize(400, 400);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        help = std::make_unique<CStatusBarHelp>(statusBar, 0);
        help->AddWindowTextId(kOwnText);
        help->AddText(kRegistered, "最初");
        help->AddText(kRegistered, "二番目\n説明");
        help->Enable();
    }

    std::string PaneText(int index) const { return frame.GetStatusPane(index)->text().toStdString(); }
    // Points at the widget and lets the help update, as the frame's timer does.
    std::string HelpOver(QWidget* w, QPoint at = QPoint(2, 2))
    {
        QTest::mouseMove(w, at);
        help->Update();
        return PaneText(0);
    }
};

TEST_F(StatusBarHelpTest, EachKindOfControlIdGivesItsText)
{
    const struct {
        UINT id;
        std::string text;
    } cases[] = {
        {kOwnText, "追加"},
        {kRegistered, "二番目"},
        {kStringId, "読み込み専用"},
        {kCommand, "ファイルを開きます"},
        {0, "ファイルを開きます"},
        {kAboveCommands, ""},
        {kUnknown, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelpOver(controls[c.id]), c.text) << c.id;
        EXPECT_EQ(help->GetText(), c.text) << c.id;
    }
}

TEST_F(StatusBarHelpTest, ALaterRegistrationForAnIdReplacesTheEarlierOne)
{
    std::string text;
    ASSERT_TRUE(help->FindText(kRegistered, text));
    EXPECT_EQ(text, "二番目\n説明");
    EXPECT_FALSE(help->FindText(kUnknown, text));
    EXPECT_TRUE(help->IsWindowTextId(kOwnText));
    EXPECT_FALSE(help->IsWindowTextId(kRegistered));
}

TEST_F(StatusBarHelpTest, TheOverrideWinsAndPointingAtTheStatusBarLeavesThePaneAlone)
{
    help->SetOverrideText("上書き");
    EXPECT_EQ(HelpOver(controls[kCommand]), "上書き");
    help->SetOverrideText("");
    EXPECT_EQ(HelpOver(controls[kCommand]), "ファイルを開きます");
    EXPECT_EQ(HelpOver(statusBar, QPoint(20, 5)), "ファイルを開きます");
    EXPECT_EQ(HelpOver(frame.GetStatusPane(0), QPoint(5, 5)), "ファイルを開きます");
}

TEST_F(StatusBarHelpTest, NothingHappensUntilTheOwnerEnablesIt)
{
    help->Disable();
    EXPECT_EQ(HelpOver(controls[kStringId]), "");
    help->Enable();
    EXPECT_EQ(HelpOver(controls[kStringId]), "読み込み専用");
    EXPECT_EQ(PaneText(1), "");
}

TEST_F(StatusBarHelpTest, AnotherPaneCanTakeTheText)
{
    CStatusBarHelp second(statusBar, 2);
    second.Enable();
    QTest::mouseMove(controls[kStringId], QPoint(2, 2));
    second.Update();
    EXPECT_EQ(PaneText(2), "読み込み専用");
    EXPECT_EQ(PaneText(0), "");
}

} // namespace
