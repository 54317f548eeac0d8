// Help and the comment pane's Info Link in the authoring program on the X server, driven with
// real input: with no program for the page the user is told so (the real message box, looked
// at as a screenshot), once per click; with one, the page goes to it and nothing is said.
#include "ui/program/tests/ProgramSession.h"

#include "controls/menubar/MenuBar.h"
#include "core/app/PageOpener.h"
#include "platform/gui/Resources.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr UINT kHelpCommand = 227;
constexpr UINT kInfoLinkButton = 1013;

class HelpPagesOnX : public ::testing::Test {
protected:
    HelpPagesOnX() : m_path("PATH", (m_scratch / "bin") + ":" + std::getenv("PATH"))
    {
        fs::create_directories(m_scratch / "bin");
    }

    // The desktop's opener: it notes what it was given and ends with `status` (xdg-open ends
    // with 3 when it found no way to open the page).
    void SetOpener(int status)
    {
        const std::string opener = m_scratch / "bin/xdg-open";
        ScratchFolder::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Log() + "'\nexit " +
                                             std::to_string(status) + "\n");
        fs::permissions(opener, fs::perms::owner_all);
    }
    std::string Log() const { return m_scratch / "opened.txt"; }
    size_t Opened() const
    {
        const std::string text = ScratchFolder::ReadFile(Log());
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    // Help from the menu bar's ヘルプ menu, with the pointer.
    void ClickHelp(CAnoMainFrame& frame)
    {
        CMenuBar* bar = frame.GetMenuBar();
        const RECT& item = bar->GetItem(bar->GetItemCount() - 1)->m_rect;
        ClickScreenAt(bar->mapToGlobal(QPoint((item.left + item.right) / 2, (item.top + item.bottom) / 2)));
        QMenu* popup = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        QAction* help = frame.GetCommandAction(kHelpCommand);
        ASSERT_TRUE(popup->actions().contains(help));
        ClickScreenAt(popup->mapToGlobal(popup->actionGeometry(help).center()));
    }
    void ClickInfoLink(ProgramSession& session)
    {
        QWidget* button = session.CommentPane().GetDlgItem(kInfoLinkButton);
        ASSERT_NE(button, nullptr);
        ClickWidget(button);
    }

    ScratchFolder m_scratch;
    ScopedEnv m_path;
};

TEST_F(HelpPagesOnX, NothingToOpenThePageIsToldAndAProgramForItGetsIt)
{
    ProgramSession session(m_scratch / "session");
    ASSERT_TRUE(session.Start());
    const std::string noProgram = LoadStringResource(kMsgNoProgramForPage);
    ASSERT_EQ(noProgram, "ファイルを開くアプリケーションが見つかりません");

    // Help with no program for the page: the real message box says so.
    SetOpener(3);
    const MessageBoxService testBoxes = SetMessageBoxService(nullptr);
    std::string shown;
    bool answered = false;
    session.OnNextDialog([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !WaitUntilShown(box))
            return false;
        WaitUntil([] { return false; }, 200);
        shown = box->text().toStdString();
        SaveScreenScreenshot(box, "help_no_program");
        QAbstractButton* ok = box->buttons().value(0);
        ClickWidget(ok);
        answered = true;
        return true;
    });
    ClickHelp(session.Frame());
    ASSERT_TRUE(WaitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 20000));
    SetMessageBoxService(testBoxes);
    EXPECT_EQ(shown, noProgram);
    EXPECT_EQ(Opened(), 1u);
    EXPECT_TRUE(ScratchFolder::ReadFile(Log()).ends_with("/VelostraPI.html\n"));

    // The Info Link button: the same, once.
    session.messages.clear();
    ClickInfoLink(session);
    ASSERT_TRUE(WaitUntil([&] { return !session.messages.empty(); }, 10000));
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(session.messages, std::vector<std::string>{noProgram});
    EXPECT_EQ(Opened(), 2u);
    SaveScreenScreenshot(&session.Frame(), "help_info_link_told");

    // A program for pages takes them, and nothing is said.
    SetOpener(0);
    session.messages.clear();
    ClickHelp(session.Frame());
    ASSERT_TRUE(WaitUntil([&] { return Opened() == 3; }, 10000));
    ClickInfoLink(session);
    ASSERT_TRUE(WaitUntil([&] { return Opened() == 4; }, 10000));
    WaitUntil([] { return false; }, 500);
    EXPECT_TRUE(session.messages.empty());
    session.Quit();
}

} // namespace
