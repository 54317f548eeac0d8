// The message document's frame: its bars as the program builds them, the status refresh, the
// bar commands, and the placement and bars kept in the settings, also across a cancelled close.
#include "ui/frames/AnoMainFrame.h"

#include "controls/bars/BarFonts.h"
#include "controls/bars/StatusBarEx.h"
#include "controls/bars/ToolBarEx.h"
#include "controls/statushelp/StatusBarHelp.h"
#include "core/app/APhotoDoc.h"
#include "media/util/ProfileSettings.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DC.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QAction>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The settings path under HKEY_CURRENT_USER. The ScopedEnv members point the user and machine
// directory variables at subfolders of the scratch folder.
constexpr const char* kKey = "SOFTWARE\\Pelora\\PVPI";

class AnoMainFrameTest : public ::testing::Test {
protected:
    AnoMainFrameTest()
        : m_user(registry::kUserDirVariable, m_scratch / "user"), m_machine(registry::kMachineDirVariable, m_scratch / "machine")
    {
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath(kKey);
        // Message boxes are answered by this lambda, which records each text and returns m_answer.
        // The destructor puts the previous service back.
        m_previous = SetMessageBoxService([this](const MessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return m_answer;
        });
    }
    ~AnoMainFrameTest() override
    {
        SetMessageBoxService(m_previous);
    }

    // A frame with a view over a document, as the template gives them.
    std::unique_ptr<CAnoMainFrame> MakeFrame(CDocument* doc = nullptr)
    {
        // m_doc is always created, but the view joins the given document when one is passed, and
        // that document then becomes the frame's active one.
        auto frame = std::make_unique<CAnoMainFrame>();
        auto* view = new CView(frame.get());
        frame->AttachView(view);
        m_doc = std::make_unique<CAPhotoDoc>();
        (doc ? doc : m_doc.get())->AddView(view);
        return frame;
    }

    // The application installs the resources and the display the settings test windows against.
    CWinApp m_app{"VelostraPI", VelostraPIResources()};
    // The scratch folder is declared before m_user and m_machine, so it is already built when
    // their initializers read its path.
    ScratchFolder m_scratch;
    ScopedEnv m_user;
    ScopedEnv m_machine;
    MessageBoxService m_previous;
    std::vector<std::string> m_messages;
    int m_answer = IDCANCEL;
    std::unique_ptr<CAPhotoDoc> m_doc;
};

// Panes 1 and 2 share one id. Pane 2's width is measured the same way the frame measures it, in
// the status bar font plus 4 pixels.
TEST_F(AnoMainFrameTest, BarsPanesAndTimerAsCreated)
{
    auto frame = MakeFrame();
    ASSERT_NE(frame->GetMenuBar(), nullptr);
    EXPECT_EQ(frame->GetMenuBar()->GetMenuId(), 129u);
    EXPECT_EQ(frame->GetMenuBar()->GetItemCount(), 5);
    EXPECT_EQ(frame->menuWidget(), frame->GetMenuBar());

    CToolBarEx* toolbar = frame->GetToolBar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(CWndBase::GetControlId(toolbar), AFX_IDW_TOOLBAR);
    EXPECT_EQ(toolbar->GetButtonSize(), QSize(31, 30));
    std::vector<UINT> ids;
    for (QAction* a : toolbar->Items())
        ids.push_back(a->data().toUInt());
    EXPECT_EQ(ids, CAnoMainFrame::ToolbarButtons());

    ASSERT_EQ(frame->GetStatusPaneCount(), 3);
    EXPECT_EQ(CWndBase::GetControlId(frame->GetStatusPane(0)), 32790u);
    EXPECT_EQ(CWndBase::GetControlId(frame->GetStatusPane(1)), 32852u);
    EXPECT_EQ(CWndBase::GetControlId(frame->GetStatusPane(2)), 32852u);
    EXPECT_EQ(frame->GetStatusPaneWidth(0), 0); // stretches
    CDC measure;
    CSelectFont font(measure, &StatusBarFont());
    EXPECT_EQ(frame->GetStatusPaneWidth(2), measure.GetTextExtent("読み込み専用").cx + 4);

    ASSERT_NE(frame->GetStatusHelp(), nullptr);
    EXPECT_TRUE(frame->GetStatusHelp()->IsEnabled());
    EXPECT_EQ(frame->GetTimerPeriod(CAnoMainFrame::kStatusTimer), 300u);
    EXPECT_EQ(CWndBase::GetControlId(frame->GetView()), 0xE900u);
    EXPECT_EQ(frame->GetActiveView(), frame->GetView());
    EXPECT_EQ(frame->windowTitle(), QString()); // no document name is added
}

TEST_F(AnoMainFrameTest, StatusRefreshShowsHelpSizeAndReadOnlyMarker)
{
    auto frame = MakeFrame();
    // The pane shows this handler's text rather than the frame's own, so the view's rule decides
    // pane 0.
    frame->GetView()->AddUpdate(32790, [&](CCmdUI* ui) {
        // The view's rule: the help while it has a text, else the picture size.
        const std::string& help = frame->GetStatusHelp()->GetText();
        ui->SetText(help.empty() ? "640 x 480" : help);
    });
    // The stale text proves that each refresh clears the empty pane.
    frame->GetStatusPane(1)->setText("stale");
    frame->RefreshStatus();
    EXPECT_EQ(frame->GetStatusPane(0)->text(), "640 x 480");
    EXPECT_EQ(frame->GetStatusPane(1)->text(), "");
    EXPECT_EQ(frame->GetStatusPane(2)->text(), "");

    frame->GetStatusHelp()->SetOverrideText("クリックすると拡大します");
    frame->RefreshStatus();
    EXPECT_EQ(frame->GetStatusPane(0)->text(), "クリックすると拡大します");
    frame->GetStatusHelp()->SetOverrideText("");
    frame->RefreshStatus();
    EXPECT_EQ(frame->GetStatusPane(0)->text(), "640 x 480");

    // The frame's active document is m_doc, so its flag drives the marker on the next refresh.
    m_doc->SetReadOnly(true);
    frame->RefreshStatus();
    EXPECT_EQ(frame->GetStatusPane(2)->text(), "読み込み専用");
    m_doc->SetReadOnly(false);
    frame->RefreshStatus();
    EXPECT_EQ(frame->GetStatusPane(2)->text(), "");
}

TEST_F(AnoMainFrameTest, BarCommandsToggleAndAreKept)
{
    {
        // The inner scope ends with the frame closed and destroyed, and the settings are read only
        // after that.
        auto frame = MakeFrame();
        frame->show();
        ASSERT_TRUE(frame->GetToolBar()->isVisible());
        EXPECT_TRUE(frame->IsCommandEnabled(ID_VIEW_TOOLBAR));
        CCmdUI probe(ID_VIEW_TOOLBAR);
        probe.DoUpdate(frame.get(), true);
        EXPECT_EQ(probe.m_check, 1);
        ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_TOOLBAR));
        ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_STATUS_BAR));
        EXPECT_FALSE(frame->GetToolBar()->isVisible());
        EXPECT_FALSE(frame->GetStatusBarEx()->isVisible());
        probe.DoUpdate(frame.get(), true);
        EXPECT_EQ(probe.m_check, 0);
        frame->setGeometry(40, 50, 700, 500);
        frame->close();
    }
    // The default 1 is passed, so reading 0 proves the closed frame wrote the flag.
    EXPECT_EQ(ReadSettingInt(7, "AnoToolBar", 1), 0);
    EXPECT_EQ(ReadSettingInt(7, "AnoStatBar", 1), 0);
    RECT saved{};
    ASSERT_TRUE(ReadSettingRectById(7, 6, &saved));
    EXPECT_EQ(saved.Width(), 700);
    EXPECT_EQ(saved.Height(), 500);

    auto again = MakeFrame();
    again->show();
    EXPECT_FALSE(again->GetToolBar()->isVisible());
    EXPECT_FALSE(again->GetStatusBarEx()->isVisible());
    // The second frame takes its position and size from the saved rectangle, and its bars start
    // hidden.
    EXPECT_EQ(again->geometry(), QRect(saved.left, saved.top, 700, 500));
    again->ExecuteCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(again->GetToolBar()->isVisible());
}

TEST_F(AnoMainFrameTest, AFrameRectangleOffTheDisplayIsIgnored)
{
    // A rectangle this far off the display is refused on restore, so the frame falls back to
    // 960x720.
    WriteSettingRectById(7, 6, RECT{-30000, -30000, -29000, -29500});
    auto frame = MakeFrame();
    EXPECT_NE(frame->geometry().left(), -30000);
    EXPECT_EQ(frame->size(), QSize(960, 720));
}

TEST_F(AnoMainFrameTest, ACancelledCloseKeepsTheStatusRefreshRunning)
{
    // doc is declared before frame, so it outlives the frame that is its view's owner.
    CDocument doc;
    auto frame = MakeFrame(&doc);
    frame->show();
    doc.SetModifiedFlag(true);
    // The modified flag makes close ask one question. Cancel keeps the frame open, keeps the timer
    // running and saves nothing.
    m_answer = IDCANCEL; // "save changes?" answered with Cancel
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->HasTimer(CAnoMainFrame::kStatusTimer));
    RECT unused{};
    EXPECT_FALSE(ReadSettingRectById(7, 6, &unused)); // nothing saved for a frame that stays

    // No closes without saving the document, so the close goes through, the timer stops and the
    // rectangle is written.
    m_answer = IDNO;
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(frame->HasTimer(CAnoMainFrame::kStatusTimer));
    EXPECT_TRUE(ReadSettingRectById(7, 6, &unused));
}

} // namespace
