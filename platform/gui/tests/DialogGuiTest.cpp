// Dialogs built from templates end with the platform's codes; message boxes by string id;
// worker jobs.
#include "platform/gui/Dialog.h"
#include "platform/gui/FontDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WorkerJob.h"

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Sizes in dialog units: a label, a progress bar, OK as default button, Cancel, and a group box
// without WS_VISIBLE that must stay hidden.
constexpr UINT kDialogId = 913;
const DialogItemResource kItems[] = {
    {2043, "static", "画像読み込み中．．．", 7, 7, 150, 10, WS_VISIBLE},
    {2228, "progress", "", 7, 20, 150, 10, WS_VISIBLE},
    {IDOK, "defbutton", "OK", 40, 40, 50, 14, WS_VISIBLE | WS_TABSTOP},
    {IDCANCEL, "button", "キャンセル", 100, 40, 50, 14, WS_VISIBLE | WS_TABSTOP},
    {1500, "group", "枠", 0, 0, 10, 10, WS_CHILD | BS_GROUPBOX}, // not visible
};
constexpr UINT kSizeableId = 914;
constexpr UINT kChildId = 905;
constexpr UINT kShownChildId = 906;
// Four templates over one item list: a fixed top-level dialog, a resizable one with WS_THICKFRAME,
// and two child panels, one without and one with WS_VISIBLE.
const DialogResource kDialogs[] = {{kDialogId, "進行状況", 164, 60, WS_CAPTION | WS_SYSMENU, kItems},
                                   {kSizeableId, "印刷プレビュー", 164, 60, WS_CAPTION | WS_THICKFRAME, kItems},
                                   {kChildId, "", 100, 40, WS_CHILD, kItems},
                                   {kShownChildId, "", 100, 40, WS_CHILD | WS_VISIBLE, kItems}};
// A string of the test's own (the framework's tests use no program's table).
constexpr UINT kTestMessage = 50001;
// The %s takes the argument passed to AfxMessageBox below.
const StringResource kStrings[] = {{kTestMessage, "テスト \"%s\" の確認"}};
// Only the string table and the dialog templates are filled; the other three parts are empty.
const ResourceModule kModule{kStrings, {}, {}, {}, kDialogs};

// Registers the module for one test's scope and removes it at the end, so templates and string ids
// resolve only while a test holds one.
struct Registered {
    Registered() { RegisterResourceModule(&kModule); }
    ~Registered() { UnregisterResourceModule(&kModule); }
};

// Runs the action once the modal loop is running.
int RunModal(CDialog& dialog, std::function<void()> action)
{
    // A zero-delay timer fires only once the event loop that DoModal enters is running; with the
    // dialog as context it is dropped if the dialog goes first.
    QTimer::singleShot(0, &dialog, std::move(action));
    return dialog.DoModal();
}

TEST(Dialog, ModalLoopEndsWithOkOneAndCancelTwo)
{
    Registered resources;
    struct Case {
        const char* name;
        std::function<void(CDialog&)> act;
        int expected;
    };
    // OK, Return and a posted IDOK end with IDOK; Cancel, Escape and the close box with IDCANCEL;
    // EndDialog passes any other code through.
    const Case cases[] = {
        {"OK button", [](CDialog& d) { qobject_cast<QPushButton*>(d.GetDlgItem(IDOK))->click(); }, IDOK},
        {"Cancel button", [](CDialog& d) { qobject_cast<QPushButton*>(d.GetDlgItem(IDCANCEL))->click(); }, IDCANCEL},
        {"Enter presses the default button", [](CDialog& d) {
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(&d, &enter);
         }, IDOK},
        {"Escape", [](CDialog& d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &esc);
         }, IDCANCEL},
        {"close box", [](CDialog& d) { d.close(); }, IDCANCEL},
        {"posted IDOK", [](CDialog& d) { d.PostMessage(WM_COMMAND, IDOK, 0); }, IDOK},
        {"EndDialog with another code", [](CDialog& d) { d.EndDialog(IDRETRY); }, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog per case, so one case's ended state does not carry into the next.
        CDialog dialog(kDialogId);
        EXPECT_EQ(RunModal(dialog, [&] { c.act(dialog); }), c.expected);
    }
}

TEST(Dialog, EndedWhileItInitialisesItNeverShows)
{
    Registered resources;
    struct Refusing : CDialog {
        Refusing() : CDialog(kDialogId) {}
        bool shown = false;
        bool OnInitDialog() override
        {
            // Ending during initialisation must stop DoModal before the window appears; showEvent
            // records whether it did.
            EndDialog(IDCANCEL);
            return true;
        }
        void showEvent(QShowEvent* event) override
        {
            shown = true;
            CDialog::showEvent(event);
        }
    } dialog;
    QTimer::singleShot(2000, &dialog, [&] { dialog.EndDialog(IDOK); }); // a safety net: never needed
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialog.shown);
}

TEST(Dialog, SizeableTemplatesGiveTheStartSizeOnly)
{
    Registered resources;
    CDialog fixed(kDialogId), sizeable(kSizeableId);
    // MapDialogRect turns the template's 164 by 60 dialog units into pixels, the size both dialogs
    // start at.
    const QSize start = CDialog::MapDialogRect(0, 0, 164, 60).size();
    EXPECT_EQ(fixed.size(), start);
    // Equal minimum and maximum sizes fix the dialog at its start size, while the sizeable one
    // takes a resize to twice that.
    EXPECT_EQ(fixed.minimumSize(), fixed.maximumSize());
    EXPECT_EQ(sizeable.size(), start);
    sizeable.resize(start * 2);
    EXPECT_EQ(sizeable.size(), start * 2);
}

TEST(Dialog, ChildTemplateMakesAPanelOfItsParent)
{
    Registered resources;
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    // With a parent, the WS_CHILD template makes the dialog a widget inside it, not a window of
    // its own.
    CDialog hidden(kChildId, &parent);
    CDialog shown(kShownChildId, &parent);
    EXPECT_TRUE(hidden.IsChildDialog());
    EXPECT_FALSE(hidden.isWindow());
    EXPECT_EQ(hidden.size(), CDialog::MapDialogRect(0, 0, 100, 40).size());
    // The parent sizes it freely.
    hidden.setGeometry(10, 10, 300, 200);
    EXPECT_EQ(hidden.size(), QSize(300, 200));
    // Created without WS_VISIBLE it stays hidden until its parent shows it.
    hidden.Create();
    // Create shows only the panel whose template has WS_VISIBLE.
    shown.Create();
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_TRUE(shown.isVisible());
    EXPECT_FALSE(shown.isWindow());
    // Without WS_CHILD the same items make a top-level window.
    CDialog top(kDialogId);
    EXPECT_FALSE(top.IsChildDialog());
    EXPECT_TRUE(top.isWindow());
}

TEST(Dialog, TemplateControlsCarryIdsStylesAndTexts)
{
    Registered resources;
    CDialog dialog(kDialogId);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "進行状況");
    EXPECT_EQ(dialog.GetDlgItemText(2043), "画像読み込み中．．．");
    dialog.SetDlgItemText(2043, "データを処理中です");
    EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(2043))->text().toStdString(), "データを処理中です");
    // GetStyleWord returns the template's style bits unchanged.
    EXPECT_EQ(CWndBase::GetStyleWord(dialog.GetDlgItem(1500)), WS_CHILD | BS_GROUPBOX);
    EXPECT_TRUE(dialog.GetDlgItem(1500)->isHidden());
    EXPECT_EQ(dialog.GetDlgItem(9999), nullptr);
    // The item's pixel geometry is its template rectangle mapped from dialog units.
    EXPECT_EQ(dialog.GetDlgItem(IDCANCEL)->geometry(), CDialog::MapDialogRect(100, 40, 50, 14));
}

TEST(Dialog, ButtonsFollowTheirEnableHandlers)
{
    Registered resources;
    CDialog dialog(kDialogId);
    bool allowOk = false;
    // The handler decides OK's enabled state each time UpdateDialogControls runs.
    dialog.AddUpdate(IDOK, [&](CCmdUI* ui) { ui->Enable(allowOk); });
    dialog.UpdateDialogControls(&dialog, true);
    EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled());
    EXPECT_TRUE(dialog.GetDlgItem(IDCANCEL)->isEnabled()); // has a handler, no enable rule
    allowOk = true;
    dialog.UpdateDialogControls(&dialog, true);
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
}

// Cancel that waits for the job instead of closing: the progress dialogs' rule.
class JobDialog : public CDialog {
public:
    // A member, so it is destroyed, its destructor joining the thread, before the CDialog base is
    // torn down.
    CWorkerJob job;
    int cancelPresses = 0;
    explicit JobDialog(CWorkerJob::Job work) : CDialog(kDialogId), job(std::move(work)) {}
    // Cancel only raises the job's flag; the dialog ends when the poll below finds the job done.
    void OnCancel() override
    {
        ++cancelPresses;
        job.Cancel();
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        CDialog::showEvent(e);
        // Later calls to Start do nothing, so the job runs once however often the dialog is shown.
        job.Start();
        auto* poll = new QTimer(this);
        // Every 5 ms the poll ends the dialog once the job is done, with IDCANCEL when its cancel
        // flag is set; the timer has the dialog as parent and goes with it.
        QObject::connect(poll, &QTimer::timeout, this, [this] {
            if (job.IsDone())
                EndDialog(job.IsCancelled() ? IDCANCEL : IDOK);
        });
        poll->start(5);
    }
};

TEST(Dialog, WorkerJobRunsWhileShownAndEndsOnlyWhenDone)
{
    Registered resources;
    JobDialog dialog([](CWorkerJob& job) {
        // The job runs until cancelled, then records progress as its last step before it is marked
        // done.
        while (!job.IsCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        job.SetProgress(1, 1);
    });
    QLabel* message = qobject_cast<QLabel*>(dialog.GetDlgItem(2043));
    const int result = RunModal(dialog, [&] {
        dialog.close(); // the close box runs Cancel; the dialog stays until the job is done
        // Escape is a second press that only reaches OnCancel; then a call to the dialog's label
        // is queued, run by the modal loop while it waits.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &esc);
        CWorkerJob::PostToUi(message, [message] { message->setText("x"); });
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.cancelPresses, 2);
    EXPECT_TRUE(dialog.job.IsDone());
    // The dialog ended only after IsDone, so the job's last SetProgress had already run.
    EXPECT_EQ(dialog.job.GetPosition(), 1);
}

// The done notice runs on the receiver's thread once the job is done, also for a job without
// work, and is dropped when its receiver went before it could run.
TEST(WorkerJob, TheDoneNoticeReachesTheUiThreadAfterTheJobAndOnlyALiveReceiver)
{
    for (const bool withWork : {true, false}) {
        SCOPED_TRACE(withWork ? "with work" : "without work");
        QObject receiver;
        // An empty Job makes Start mark the job done at once on the calling thread without
        // starting one.
        CWorkerJob job(withWork ? CWorkerJob::Job([](CWorkerJob& j) { j.SetProgress(1, 1); }) : CWorkerJob::Job());
        int notices = 0;
        bool doneWhenNoticed = false;
        bool onUiThread = false;
        job.SetDoneNotice(&receiver, [&] {
            ++notices;
            doneWhenNoticed = job.IsDone();
            onUiThread = QThread::currentThread() == receiver.thread();
        });
        job.Start();
        // Join does nothing when no thread was started.
        job.Join();
        EXPECT_EQ(notices, 0) << "queued, never called from the job's thread";
        // The queued notice runs only when the receiver's thread processes its events.
        QApplication::processEvents();
        EXPECT_EQ(notices, 1);
        EXPECT_TRUE(doneWhenNoticed);
        EXPECT_TRUE(onUiThread);
    }
    int late = 0;
    auto gone = std::make_unique<QObject>();
    CWorkerJob job([](CWorkerJob&) {});
    job.SetDoneNotice(gone.get(), [&] { ++late; });
    job.Start();
    job.Join();
    // The receiver is deleted after the notice was queued but before events run, so the queued
    // call finds its guard empty.
    gone.reset();
    QApplication::processEvents();
    EXPECT_EQ(late, 0);
}

TEST(FontQuestion, DescriptionsRoundTripThroughTheQuestion)
{
    QFont bold(QStringLiteral("IPAGothic"));
    bold.setPixelSize(20);
    bold.setWeight(QFont::Bold);
    bold.setItalic(true);
    // A pixel size of 20 gives lfHeight -20, the negative form, and Bold gives weight 700.
    LOGFONTA lf = LogFontFromQFont(bold);
    EXPECT_EQ(lf.lfHeight, -20);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_STREQ(lf.lfFaceName, "IPAGothic");
    QFont points(QStringLiteral("IPAGothic"));
    points.setPointSize(12);
    EXPECT_EQ(LogFontFromQFont(points).lfHeight, -16) << "12 points on the 96-dpi screen";

    // The real question, accepted as it opens, gives back the description it started from.
    lf.lfCharSet = SHIFTJIS_CHARSET;
    // Character set and pitch are fields the question does not show; the answer must carry them
    // through unchanged.
    lf.lfPitchAndFamily = 0x31;
    // Queues an action for the next event-loop pass: it finds the modal dialog then open, applies
    // the change and accepts it.
    const auto acceptNext = [](const std::function<void(QDialog*)>& change) {
        QTimer::singleShot(0, [change] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                change(dialog);
                dialog->accept();
            }
        });
    };
    acceptNext([](QDialog*) {});
    std::optional<FontDialogAnswer> chosen = AskFont(FontDialogRequest{nullptr, lf});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->font.lfHeight, -20);
    EXPECT_EQ(chosen->font.lfPitchAndFamily, 0x31) << "what the question does not show is kept";
    EXPECT_EQ(chosen->color, kNoColor);

    // With a colour offered, the colour question follows.
    acceptNext([&](QDialog*) {
        // Queued while the font question is open and run after it is accepted, so it finds the
        // colour question that follows.
        acceptNext([](QDialog* colors) {
            ASSERT_NE(qobject_cast<QColorDialog*>(colors), nullptr);
            // The colour question starts at the colour given in the request.
            EXPECT_EQ(qobject_cast<QColorDialog*>(colors)->currentColor(), QColor(0, 0, 255));
            qobject_cast<QColorDialog*>(colors)->setCurrentColor(QColor(0, 128, 0));
        });
    });
    chosen = AskFont(FontDialogRequest{nullptr, lf, RGB(0, 0, 255)});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->color, RGB(0, 128, 0));

    // Tests answer through the service.
    LOGFONTA answer{};
    answer.lfHeight = -33;
    // With a service set, AskFont returns its answer; the previous service is kept to put back at
    // the end.
    const FontDialogService previous = SetFontDialogService([&](const FontDialogRequest& r) {
        EXPECT_EQ(r.font.lfHeight, -20);
        return std::optional<FontDialogAnswer>(FontDialogAnswer{answer, RGB(1, 2, 3)});
    });
    EXPECT_EQ(AskFont(FontDialogRequest{nullptr, lf})->font.lfHeight, -33);
    // An empty answer from the service is passed on as no choice.
    SetFontDialogService([](const FontDialogRequest&) { return std::optional<FontDialogAnswer>(); });
    EXPECT_FALSE(AskFont(FontDialogRequest{nullptr, lf}).has_value());
    SetFontDialogService(previous);
}

TEST(MessageBox, TextComesFromTheStringTableThroughTheService)
{
    Registered resources;
    std::string shown;
    UINT type = 0;
    auto previous = SetMessageBoxService([&](const MessageBoxRequest& r) {
        shown = r.text;
        type = r.type;
        return IDNO;
    });
    // The id is looked up in the registered string table and %s filled with "a.jpg".
    EXPECT_EQ(AfxMessageBox(kTestMessage, MB_YESNO | MB_ICONQUESTION, "a.jpg"), IDNO);
    EXPECT_EQ(shown, "テスト \"a.jpg\" の確認");
    EXPECT_EQ(type, MB_YESNO | MB_ICONQUESTION);
    int fromWorker = -1;
    // The service still answers IDNO, so the 0 shows that the call from another thread returned
    // without its answer.
    std::thread([&] { fromWorker = AfxMessageBox("x"); }).join();
    EXPECT_EQ(fromWorker, 0); // never from a worker thread
    // Restored so later tests see the service they had.
    SetMessageBoxService(previous);
}

} // namespace
