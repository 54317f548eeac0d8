// Command routing, the enable rule, notifications, posted messages, timers, accelerators
// and the save question of the single-document framework.
#include "platform/gui/AccelTable.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Document.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Printing.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SysMetrics.h"
#include "platform/gui/TimerPause.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "platform/system/ScreenArea.h"
#include "platform/system/StringResource.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kTemplateId = 129;
constexpr UINT kCmd = 300;

const StringResource kStrings[] = {{kTemplateId, "テスト\nTEST\nTEST\nテスト (*.tst)\n.tst"}};
// The first value of each item is its nesting level. The level 0 item opens the popup, the level 1
// items fill it, and the item with id 0 and empty text is a separator. BuildMenu's test expects
// exactly three actions from it.
const MenuItemResource kMenuItems[] = {
    {0, 0, "ファイル(&F)"}, {1, kCmd, "コマンド(&C)\tCtrl+K"}, {1, 0, ""}, {1, ID_APP_EXIT, "終了(&X)"},
};
const MenuResource kMenus[] = {{kTemplateId, kMenuItems}};
// Ctrl+K is taken as a virtual key and mapped to kCmd. The table shares the template's id, just as
// the menu does.
const AccelResource kAccels[] = {{FVIRTKEY | FCONTROL, 'K', kCmd}};
const AccelTableResource kAccelTables[] = {{kTemplateId, kAccels}};
const ResourceModule kModule{kStrings, kMenus, kAccelTables, {}, {}};

// The event loop runs at least once and keeps running until ms milliseconds have passed. The
// default of 0 gives a single pass, which is enough to deliver messages already posted.
void Pump(int ms = 0)
{
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < ms);
}

struct Fixture : ::testing::Test {
    CWinApp app{"テスト", &kModule};
    std::vector<std::string> log;
    CView* view = nullptr;
    CDocument* doc = nullptr;
    CFrameWnd* frame = nullptr;
    CDocTemplate* docTemplate = nullptr;

    void SetUp() override
    {
        // The view factory stores each new view in the fixture, so the tests can route commands
        // through it. Opening with an empty path gives the fixture its document, frame and view
        // before any test runs.
        auto t = std::make_unique<CDocTemplate>(
            kTemplateId, [] { return new CDocument; }, [] { return new CFrameWnd; },
            [this](CFrameWnd* f) { return view = new CView(f); });
        docTemplate = t.get();
        app.AddDocTemplate(std::move(t));
        doc = docTemplate->OpenDocumentFile("", false);
        frame = docTemplate->GetFrame();
    }

    // Registers a logging handler on every level given.
    void Handle(CCmdTarget* target, const std::string& name)
    {
        // Each call adds another kCmd handler on that target. The name is captured by value, so it
        // outlives the caller's string.
        target->AddCommand(kCmd, [this, name] { log.push_back(name); });
    }
};

TEST_F(Fixture, FirstHandlerAlongViewDocumentTemplateFrameApplicationRuns)
{
    ASSERT_TRUE(doc && frame && view);
    EXPECT_EQ(frame->windowTitle().toStdString(), "TEST - テスト");
    frame->SetAddToTitle(false);
    EXPECT_EQ(frame->windowTitle().toStdString(), "テスト");
    struct Level {
        CCmdTarget* target;
        std::string name;
    };
    // Registered from the end of the chain to its start: each new registration must win.
    const Level levels[] = {{&app, "app"}, {frame, "frame"}, {docTemplate, "template"}, {doc, "document"}, {view, "view"}};
    for (const Level& level : levels) {
        Handle(level.target, level.name);
        log.clear();
        // The route goes view, document, template, frame, application. Each round adds a handler
        // one level nearer the view, so a single logged entry holding the newest name shows the
        // first handler found ends the search.
        EXPECT_TRUE(frame->ExecuteCommand(kCmd));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], level.name);
    }
}

TEST_F(Fixture, PrintSetupSentToTheFrameReachesTheApplication)
{
    std::vector<QWidget*> asked;
    // The previous service is kept and restored right after the send, so later tests get it back.
    const PrintSetupService previous = SetPrintSetupService([&](QWidget* parent) {
        asked.push_back(parent);
        return true;
    });
    // A preview dialog sends it to its top-level window; the routing takes it to the application.
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP, 0);
    SetPrintSetupService(previous);
    ASSERT_EQ(asked.size(), 1u);
    // The dialog's parent is the application's main window, which shows the command reached the
    // application's handler by way of the frame.
    EXPECT_EQ(asked[0], app.GetMainWnd());
}

TEST_F(Fixture, DisabledCommandDoesNotRunFromAnySource)
{
    Handle(view, "view");
    bool enabled = false;
    // The enable rule sits on the document while the handler sits on the view. The update result
    // alone decides whether any source runs the command.
    doc->AddUpdate(kCmd, [&](CCmdUI* ui) { ui->Enable(enabled); });

    frame->PostMessage(WM_COMMAND, kCmd, 0);
    Pump();
    // MAKEWPARAM puts the id in the low word and 0 in the high word, so this carries the same
    // command as the plain post above.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(kCmd, 0), 0);
    EXPECT_TRUE(log.empty());

    // An action that still looks enabled does not bypass the rule.
    QAction* action = frame->GetCommandAction(kCmd);
    action->setEnabled(true);
    action->trigger();
    EXPECT_TRUE(log.empty());

    QKeyEvent ctrlK(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    // Ctrl+K is recognised as the accelerator and consumed, which makes Translate return 1, even
    // though the disabled command does not run.
    EXPECT_EQ(frame->GetAccelTable().Translate(&ctrlK), 1);
    EXPECT_TRUE(log.empty());

    enabled = true;
    frame->GetAccelTable().Translate(&ctrlK);
    action->trigger();
    frame->PostMessage(WM_COMMAND, kCmd, 0);
    Pump();
    // The accelerator, the action and the posted message each run the command once now that the
    // update enables it.
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(Fixture, RemovedCommandFallsThroughToTheNextLevelAndRangesKeepTheirOtherIds)
{
    Handle(frame, "frame");
    std::vector<UINT> ranged;
    // The range holds three ids, kCmd - 1 through kCmd + 1, and its update handler disables all of
    // them.
    view->AddCommandRange(kCmd - 1, kCmd + 1, [&](UINT id) { ranged.push_back(id); },
                          [](CCmdUI* ui) { ui->Enable(false); });
    EXPECT_FALSE(frame->ExecuteCommand(kCmd)); // the view's range holds it, disabled

    // Cut out of the view's range: the frame's handler answers, the range's ends still work.
    view->RemoveCommand(kCmd);
    EXPECT_TRUE(frame->ExecuteCommand(kCmd));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "frame");
    // Enable handlers for the two remaining ids let them run through the range's command handler,
    // which logs each id it receives.
    view->AddUpdate(kCmd - 1, [](CCmdUI* ui) { ui->Enable(true); });
    view->AddUpdate(kCmd + 1, [](CCmdUI* ui) { ui->Enable(true); });
    EXPECT_TRUE(frame->ExecuteCommand(kCmd - 1));
    EXPECT_TRUE(frame->ExecuteCommand(kCmd + 1));
    EXPECT_EQ(ranged, (std::vector<UINT>{kCmd - 1, kCmd + 1}));

    // Gone everywhere: a menu shows it disabled.
    frame->RemoveCommand(kCmd);
    EXPECT_FALSE(frame->IsCommandEnabled(kCmd));
    EXPECT_FALSE(frame->ExecuteCommand(kCmd));
    // The log still holds only the frame's earlier entry.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(Fixture, MenuUpdateCarriesEnableCheckRadioAndText)
{
    Handle(view, "view");
    view->AddUpdate(kCmd, [](CCmdUI* ui) {
        ui->Enable(false);
        ui->SetCheck(1);
        ui->SetText("別名(&A)");
    });
    // The first menu bar entry is the "ファイル" popup from the menu resource.
    QMenu* file = frame->menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    frame->UpdateMenu(file);
    QAction* action = frame->GetCommandAction(kCmd);
    EXPECT_FALSE(action->isEnabled());
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(action->text().toStdString(), "別名(&A)");
    // A command without any handler is shown disabled; one with a handler but no enable
    // handler is enabled.
    frame->UpdateMenu(file);
    EXPECT_TRUE(frame->GetCommandAction(ID_APP_EXIT)->isEnabled());
    // A CCmdUI for an id that nobody handles is updated through the frame and comes out disabled.
    CCmdUI probe(4242);
    probe.DoUpdate(frame, true);
    EXPECT_FALSE(probe.m_enabled);
}

TEST_F(Fixture, MenusBuildForOtherBarsWithTheFramesActionsAndUpdates)
{
    QWidget holder;
    const auto entries = frame->BuildMenu(kTemplateId, &holder);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text.toStdString(), "ファイル(&F)");
    ASSERT_NE(entries[0].popup, nullptr);
    EXPECT_EQ(entries[0].popup->parent(), &holder);
    const QList<QAction*> actions = entries[0].popup->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0], frame->GetCommandAction(kCmd));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2], frame->GetCommandAction(ID_APP_EXIT));
    // Such a popup is brought up to date when it is about to show, as the frame's own are.
    view->AddUpdate(kCmd, [](CCmdUI* ui) { ui->Enable(false); });
    emit entries[0].popup->aboutToShow();
    EXPECT_FALSE(frame->GetCommandAction(kCmd)->isEnabled());
    // An id with no menu resource builds no entries.
    EXPECT_TRUE(frame->BuildMenu(4711, &holder).empty());
}

TEST_F(Fixture, StatusPanesKeepTheWidthTheyWereCreatedWith)
{
    // The first pane is a separator with width 0 and the second has width 60. Indexes outside 0..1
    // report -1.
    frame->CreateStatusPanes({{ID_SEPARATOR, 0}, {4243, 60}});
    EXPECT_EQ(frame->GetStatusPaneCount(), 2);
    EXPECT_EQ(frame->GetStatusPaneWidth(0), 0);
    EXPECT_EQ(frame->GetStatusPaneWidth(1), 60);
    EXPECT_EQ(frame->GetStatusPaneWidth(2), -1);
    EXPECT_EQ(frame->GetStatusPaneWidth(-1), -1);
}

TEST_F(Fixture, AcceleratorsReachTheFrameFromAFocusedChild)
{
    Handle(frame, "frame");
    auto* edit = new QLineEdit(frame);
    frame->show();
    QKeyEvent ctrlK(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    // The key is sent to the focused line edit, but the frame's accelerator takes Ctrl+K first and
    // logs once. The plain k carries text and reaches the edit.
    QApplication::sendEvent(edit, &ctrlK);
    ASSERT_EQ(log.size(), 1u);
    QKeyEvent plainK(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
    QApplication::sendEvent(edit, &plainK);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(edit->text().toStdString(), "k");
    CAccelTable unloaded;
    // A table with nothing loaded translates nothing and returns 0.
    EXPECT_EQ(unloaded.Translate(&ctrlK), 0);
    frame->hide();
}

TEST_F(Fixture, PostedCommandsRunInOrderAfterTheCurrentOne)
{
    frame->AddCommandRange(400, 402, [&](UINT id) { log.push_back(std::to_string(id)); });
    frame->AddCommand(403, [&] {
        frame->PostMessage(WM_COMMAND, 401, 0);
        log.push_back("403");
    });
    // 402 is posted first. 403 is sent, so it runs at once and posts 401 behind 402. 400 is posted
    // last. Pump then delivers the posts in posting order, which gives 403, 402, 401, 400.
    frame->PostMessage(WM_COMMAND, 402, 0);
    frame->SendMessage(WM_COMMAND, 403, 0);
    frame->PostMessage(WM_COMMAND, 400, 0);
    Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"403", "402", "401", "400"}));
}

TEST_F(Fixture, SaveQuestionDecidesWhetherTheFrameCloses)
{
    frame->show();
    std::vector<std::string> asked;
    int answer = IDCANCEL;
    SetMessageBoxService([&](const MessageBoxRequest& r) {
        asked.push_back(r.text);
        return answer;
    });
    doc->SetModifiedFlag();
    // The IDCANCEL answer keeps the modified document, so close returns false and the frame stays
    // shown.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "TEST への変更を保存しますか?");
    answer = IDNO;
    // With IDNO the changes are dropped and the close goes ahead.
    EXPECT_TRUE(frame->close());
    doc->SetModifiedFlag(false);
    EXPECT_TRUE(frame->close()); // unmodified: no question
    // Two questions in all prove that the third close asked nothing.
    EXPECT_EQ(asked.size(), 2u);
    SetMessageBoxService(nullptr);
}

TEST_F(Fixture, ScreenAreaAndStringsReachTheNonGuiLayers)
{
    RECT area{};
    ASSERT_TRUE(GetScreenArea(&area));
    EXPECT_FALSE(area.IsEmpty());
    // "テスト" is three characters of three UTF-8 bytes each, so the first 9 bytes are exactly the
    // string's first field.
    EXPECT_EQ(LoadResourceString(kTemplateId).substr(0, 9), "テスト");
    EXPECT_FALSE(FindResourceString(99999).has_value());
}

// ---- windows without a document ------------------------------------------------------------

struct NotifyRecord {
    NMHDR header;
    int payload;
};

class Owner : public CWnd {
public:
    std::vector<std::string> seen;
    std::vector<UINT> ticks;
    Owner()
    {
        // This handler answers only code -402 from control id 2130. The sender passes the header
        // that begins a NotifyRecord, so the cast reaches the payload. The 7 becomes the result of
        // the notification.
        AddNotify(2130, -402, [this](NMHDR* h) {
            auto* record = reinterpret_cast<NotifyRecord*>(h);
            seen.push_back(std::to_string(h->idFrom) + ":" + std::to_string(h->code) + ":" + std::to_string(record->payload));
            return LRESULT(7);
        });
    }

protected:
    void OnTimer(UINT id) override
    {
        ticks.push_back(id);
        // The timer stops itself on the third tick. So within the 150 ms pump the 10 ms timer logs
        // exactly three ticks, and the 5000 ms timer logs none.
        if (ticks.size() >= 3)
            KillTimer(id);
    }
};

TEST(Windows, NonClientMetricsAgreeWithTheSystemMetrics)
{
    const NONCLIENTMETRICSA m = GetNonClientMetrics();
    EXPECT_EQ(m.cbSize, 340u);
    EXPECT_EQ(m.iCaptionWidth, GetSystemMetrics(SM_CXSIZE));
    EXPECT_EQ(m.iCaptionHeight, GetSystemMetrics(SM_CYSIZE));
    EXPECT_EQ(m.iMenuHeight, GetSystemMetrics(SM_CYMENUSIZE));
    EXPECT_EQ(m.lfCaptionFont.lfWeight, FW_BOLD);
    for (const LOGFONTA* f : {&m.lfMenuFont, &m.lfStatusFont, &m.lfMessageFont}) {
        EXPECT_EQ(f->lfHeight, -12);
        EXPECT_EQ(f->lfWeight, FW_NORMAL);
    }
}

TEST(Windows, NotificationsArriveWithSenderIdNegativeCodeAndPayload)
{
    Owner owner;
    auto* control = new CWnd(&owner);
    control->SetDlgCtrlID(2130);
    NotifyRecord record{{}, 99};
    // NotifyOwner fills in the sender's id and window before the owner's handler runs, then
    // returns that handler's 7.
    EXPECT_EQ(control->NotifyOwner(-402, &record.header), 7);
    ASSERT_EQ(owner.seen.size(), 1u);
    EXPECT_EQ(owner.seen[0], "2130:-402:99");
    EXPECT_EQ(record.header.hwndFrom, control);
    EXPECT_EQ(owner.GetDlgItem(2130), control);
    EXPECT_EQ(control->NotifyOwner(1001), 0); // nobody listens to that code
    // PostMessage reports failure for WM_NOTIFY.
    EXPECT_FALSE(control->PostMessage(WM_NOTIFY, 2130, 0));
}

TEST(Windows, TimersTickByIdAndPauseKeepsThePeriod)
{
    Owner owner;
    owner.SetTimer(5, 10);
    owner.SetTimer(9, 5000);
    Pump(150);
    ASSERT_EQ(owner.ticks.size(), 3u);
    EXPECT_EQ(owner.ticks, (std::vector<UINT>{5, 5, 5}));
    EXPECT_FALSE(owner.HasTimer(5));
    {
        // The pause removes timer 9 for the length of its scope and starts it again with the given
        // period at the end, so the period reads 5000 afterwards.
        CTimerPause pause(owner, 9, 5000);
        EXPECT_FALSE(owner.HasTimer(9));
    }
    EXPECT_EQ(owner.GetTimerPeriod(9), 5000u);
    EXPECT_TRUE(owner.KillTimer(9));
    // Once timer 9 is gone, a second kill finds nothing and returns false.
    EXPECT_FALSE(owner.KillTimer(9));
}

TEST(Windows, SendFromAWorkerThreadIsQueuedToTheUiThread)
{
    CWnd window;
    std::thread::id ranOn;
    window.AddCommand(77, [&] { ranOn = std::this_thread::get_id(); });
    // Called from another thread, SendMessage returns 0 without running the handler there. ranOn
    // keeps its default until the UI thread pumps the queued command.
    std::thread worker([&] { EXPECT_EQ(window.SendMessage(WM_COMMAND, 77, 0), 0); });
    worker.join();
    EXPECT_EQ(ranOn, std::thread::id());
    Pump();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

} // namespace
