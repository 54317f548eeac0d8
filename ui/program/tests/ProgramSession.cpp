/*
 * Runs the authoring program inside the test process and drives it the way a user would. The
 * constructor points the settings, runtime, data and home variables into the test's folder and
 * installs message-box and file-question services that record each box and answer from the test's
 * queue. Start builds the application object; every accessor below dereferences it, so they are
 * only valid between Start and Quit. User actions either trigger command actions or send QTest
 * input to the widgets, and each ends in Step, which pumps events and then calls onStep. Modal
 * dialogs block the caller, so they are answered by timers that poll activeModalWidget from inside
 * the dialog's own event loop.
 */
#include "ui/program/tests/ProgramSession.h"

#include "controls/imagectrl/ImageCtrl.h"
#include "controls/tabctrl/TabCtrlEx.h"
#include "core/app/APhotoDoc.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/Dialog.h"
#include "platform/system/ProcessStart.h"
#include "platform/system/Registry.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/dialogs/RecDlog.h"
#include "ui/editors/AnoEditor.h"
#include "ui/editors/ImageAnoEditor.h"
#include "ui/editors/TextAnoEditor.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/program/ProgramWindows.h"
#include "ui/view/APhotoView.h"
#include "ui/viewer/ViewerDocTemplate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Integer midpoint, truncated: left 10 and right 31 give x 20.
QPoint Centre(const RECT& r)
{
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Any point with a negative x, such as the default, means the widget's centre.
void Click(QWidget* widget, QPoint at = QPoint(-1, -1))
{
    // A failed ASSERT here returns only from Click; the calling test carries on.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.x() < 0 ? widget->rect().center() : at);
}

// Types text as a user does: Latin letters as keys, everything else committed through the
// input method, as Japanese text arrives.
void TypeInto(QWidget* widget, const std::string& text)
{
    // Order is kept: for "ab" followed by a non-ASCII character and then "c", the keys "ab" are
    // sent, then the character is committed as its own input-method event, then "c" is sent.
    const QString all = QString::fromStdString(text);
    QString ascii;
    // Sends the pending ASCII run as key clicks before the next committed character, so the text
    // arrives in order.
    auto flush = [&] {
        if (!ascii.isEmpty())
            QTest::keyClicks(widget, ascii);
        ascii.clear();
    };
    for (const QChar c : all) {
        if (c.unicode() < 0x80) {
            ascii += c;
            continue;
        }
        flush();
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(widget, &commit);
    }
    flush();
}

// The sound server the runtime folder names now, kept when the session moves that folder.
std::string PulseServer()
{
    // An explicit PULSE_SERVER wins. Otherwise XDG_RUNTIME_DIR=/run/user/1000 gives
    // "unix:/run/user/1000/pulse/native", and the result is empty when neither variable is set.
    if (const char* server = std::getenv("PULSE_SERVER"))
        return server;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime ? std::string("unix:") + runtime + "/pulse/native" : std::string();
}

} // namespace

// Members are initialised in the order the header declares them, and m_pulse comes before
// m_runtime. PulseServer therefore still reads the old XDG_RUNTIME_DIR before this session moves
// it; reordering those members would lose the sound server.
ProgramSession::ProgramSession(const std::string& folder)
    : m_folder(folder), m_pulse("PULSE_SERVER", PulseServer()), m_user(registry::kUserDirVariable, folder + "/user"),
      m_machine(registry::kMachineDirVariable, folder + "/machine"), m_runtime("XDG_RUNTIME_DIR", folder),
      m_data("XDG_DATA_HOME", folder + "/data"), m_home("HOME", folder + "/home")
{
    // Written after the ScopedEnv members have redirected the settings folders.
    registry::WriteString(HKEY_LOCAL_MACHINE, kAppRegistryKey, "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
    // Each box's text goes into messages, and it is answered with whatever `answer` holds at that
    // moment, so a test can change the answer between steps.
    m_previousMessages = SetMessageBoxService([this](const MessageBoxRequest& r) {
        messages.push_back(r.text);
        return answer;
    });
    // Answers are used first in, first out. An empty queue fails the test and cancels; an empty
    // string also cancels.
    m_previousFiles = SetFileDialogService([this](const FileDialogRequest&) -> std::optional<std::string> {
        if (m_fileAnswers.empty()) {
            ADD_FAILURE() << "a file question nobody expected";
            return std::nullopt;
        }
        const std::string path = m_fileAnswers.front();
        m_fileAnswers.pop_front();
        if (path.empty())
            return std::nullopt;
        return path;
    });
    SetProgramLook();
}

ProgramSession::~ProgramSession()
{
    // The modified flag is cleared before quitting, so the leftover document is closed as
    // unchanged.
    if (m_app) {
        if (CAPhotoDoc* doc = m_app->GetPhotoTemplate()->GetPhotoDocument())
            doc->SetModifiedFlag(false);
        Quit();
    }
    // Restored only after Quit, so message boxes raised while the program ends still reach this
    // session.
    SetFileDialogService(m_previousFiles);
    SetMessageBoxService(m_previousMessages);
}

bool ProgramSession::Start(const std::vector<std::string>& arguments)
{
    // A fresh application object is created on every Start.
    m_app = std::make_unique<CAPhotoApp>(VelostraPIResources(), MakeProgramWindows(), arguments);
    m_app->SetHelpPage(VelostraPIHelpPage());
    // The user's own folders, where the editors start and recordings go.
    for (const char* folder : {"Music", "Pictures"})
        fs::create_directories(m_folder + "/home/" + folder);
    // Resetting on failure keeps IsRunning false, so the destructor does not try to quit.
    if (!m_app->InitInstance()) {
        m_app.reset();
        return false;
    }
    // Every run places the frame the same way: 1100 x 780 at 20,20.
    Frame().resize(1100, 780);
    Frame().move(20, 20);
    Frame().activateWindow();
    Pump(50);
    Step("start");
    return true;
}

void ProgramSession::Quit()
{
    if (!m_app)
        return;
    // Issues the exit command and pumps so its posted work runs, then calls ExitInstance, then
    // pumps again for events the destruction left behind.
    Frame().ExecuteCommand(ID_APP_EXIT);
    Pump();
    m_app->ExitInstance();
    m_app.reset();
    Pump();
}

CAnoMainFrame& ProgramSession::Frame()
{
    // Assumes the photo template's frame is a CAnoMainFrame.
    return *dynamic_cast<CAnoMainFrame*>(m_app->GetPhotoTemplate()->GetFrame());
}

CAPhotoView& ProgramSession::View()
{
    return *dynamic_cast<CAPhotoView*>(Frame().GetView());
}

CAPhotoDoc& ProgramSession::Doc()
{
    return *m_app->GetPhotoTemplate()->GetPhotoDocument();
}

APhotoImgPane& ProgramSession::ImgPane()
{
    return *View().GetImgPane();
}

APhotoCommentPane& ProgramSession::CommentPane()
{
    return *View().GetCommentPane();
}

CImageCtrl& ProgramSession::Picture()
{
    return *ImgPane().GetImageCtrl();
}

// The loop runs at least once, in slices of up to 10 ms. Pump(0) is one slice plus a final pass;
// Pump(50) keeps going until 50 ms have passed.
void ProgramSession::Pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
    QApplication::processEvents();
}

void ProgramSession::Step(const std::string& name)
{
    // Pumps first, so onStep sees the state after the step has settled.
    Pump();
    if (onStep)
        onStep(name);
}

bool ProgramSession::Command(UINT id)
{
    // The enabled state is refreshed the way the menu refreshes it, so a disabled command returns
    // false without being triggered.
    Frame().UpdateControlBars();
    QAction* action = Frame().GetCommandAction(id);
    CActionCmdUI ui(id, action);
    ui.DoUpdate(&Frame(), true);
    if (!action->isEnabled())
        return false;
    action->trigger();
    Pump();
    return true;
}

bool ProgramSession::OpenFile(const std::string& path)
{
    // The answer is queued before the command, because the open question is asked while the
    // command runs. Success means the document's picture path, not its path name, is the file.
    AnswerFile(path);
    const bool ran = Command(314);
    Step("open " + fs::path(path).filename().string());
    return ran && Doc().GetPicturePath() == path;
}

bool ProgramSession::SaveAs(const std::string& path)
{
    // Succeeds only if the document took the path and is no longer marked as modified.
    AnswerFile(path);
    const bool ran = Command(ID_FILE_SAVE_AS);
    Step("save as " + fs::path(path).filename().string());
    return ran && Doc().GetPathName() == path && !Doc().IsModified();
}

void ProgramSession::SelectTool(UINT id)
{
    // The toolbar's button for the tool.
    Command(id);
    Step("tool " + std::to_string(id));
}

QPoint ProgramSession::PictureToWidget(QPoint picturePoint)
{
    // Converts picture pixels to the control's client coordinates, then adds the client area's
    // origin inside the widget.
    const POINT client = Picture().ImageToClient(POINT{picturePoint.x(), picturePoint.y()});
    return QPoint(client.x, client.y) + Picture().GetClientOrigin();
}

void ProgramSession::DragOnPicture(const std::vector<QPoint>& picturePoints)
{
    // At least two points are needed, a press point and a release point; otherwise nothing is
    // sent.
    ASSERT_GE(picturePoints.size(), 2u);
    CImageCtrl& picture = Picture();
    QTest::mousePress(&picture, Qt::LeftButton, {}, PictureToWidget(picturePoints.front()));
    for (size_t i = 1; i < picturePoints.size(); ++i) {
        const QPoint at = PictureToWidget(picturePoints[i]);
        // Each move carries no changed button but LeftButton as held, as a real drag delivers it.
        QMouseEvent move(QEvent::MouseMove, at, picture.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&picture, &move);
    }
    QTest::mouseRelease(&picture, Qt::LeftButton, {}, PictureToWidget(picturePoints.back()));
    Step("area drawn");
}

void ProgramSession::ClickEditorTab(int tab)
{
    CTabCtrlEx* tabs = ImgPane().GetTabCtrl();
    RECT r{};
    ASSERT_TRUE(tabs->GetItemRect(tab, &r));
    Click(tabs, Centre(r));
    Pump();
    // Checks that the click really brought that tab's editor to the front.
    ASSERT_EQ(ImgPane().GetCurrentEditor(), ImgPane().GetEditor(tab));
}

void ProgramSession::TypeAnnotationText(const std::string& text)
{
    ClickEditorTab(APhotoImgPane::kTextTab);
    auto* editor = dynamic_cast<CTextAnoEditor*>(ImgPane().GetEditor(APhotoImgPane::kTextTab));
    ASSERT_NE(editor, nullptr);
    QPlainTextEdit* edit = editor->GetEdit();
    // The click gives the edit focus before the text is typed.
    Click(edit);
    TypeInto(edit, text);
    Step("text typed");
}

void ProgramSession::ClickAdd()
{
    CAnoEditor* editor = ImgPane().GetCurrentEditor();
    ASSERT_NE(editor, nullptr);
    // The add button's enabled state is refreshed before it is checked.
    editor->UpdateCommandUI();
    auto* add = qobject_cast<QAbstractButton*>(editor->GetDlgItem(IDC_ANO_ADD));
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isEnabled()) << "the add button is greyed";
    Click(add);
    Pump(50);
    Step("annotation added");
}

void ProgramSession::RecordSound(int ms)
{
    ClickEditorTab(APhotoImgPane::kSoundTab);
    CAnoEditor* editor = ImgPane().GetEditor(APhotoImgPane::kSoundTab);
    // The recording dialog: record, wait, stop, OK, each as a click on its button.
    bool dialogSeen = false;
    // The driver must run before the click on button 1082, because the dialog's event loop keeps
    // that click from returning. The timer fires every 20 ms inside that loop. Phases: 0 waits for
    // Record, 1 waits `ms` after Record, 2 waits for OK, 3 means done.
    QTimer driver;
    int phase = 0;
    QElapsedTimer clock;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CRecDlog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogSeen = true;
        // A dialog whose Record button stays disabled for 15 s is cancelled, and the phase check
        // below then fails. The timer does nothing while no CRecDlog is active.
        if (phase == 0 && waited.elapsed() > 15000) {
            // No sound device to record from: the dialog is given up, the test fails below.
            dialog->EndDialog(IDCANCEL);
            driver.stop();
            return;
        }
        auto button = [dialog](UINT id) { return qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id)); };
        if (phase == 0 && button(IDC_REC_RECORD) && button(IDC_REC_RECORD)->isEnabled()) {
            button(IDC_REC_RECORD)->click();
            clock.start();
            phase = 1;
        } else if (phase == 1 && clock.elapsed() >= ms) {
            // onStep is called directly rather than through Step, which would pump events from
            // inside this timer.
            if (onStep)
                onStep("recording");
            button(IDC_REC_STOP)->click();
            phase = 2;
        } else if (phase == 2 && button(IDOK) && button(IDOK)->isEnabled()) {
            button(IDOK)->click();
            phase = 3;
            driver.stop();
        }
    });
    driver.start(20);
    Click(editor->GetDlgItem(1082));
    driver.stop();
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(phase, 3) << "the recording dialog did not end with OK";
    Step("sound recorded");
}

void ProgramSession::ChooseImageFile(const std::string& path)
{
    ClickEditorTab(APhotoImgPane::kImageTab);
    auto* editor = dynamic_cast<CImageAnoEditor*>(ImgPane().GetEditor(APhotoImgPane::kImageTab));
    ASSERT_NE(editor, nullptr);
    // `path` must take the form GetSelectedFile returns, or the check below fails.
    editor->SetCurrentFolder(fs::path(path).parent_path().string());
    editor->SelectItemByName(fs::path(path).filename().string(), true);
    Pump();
    ASSERT_EQ(editor->GetSelectedFile(), path);
    Step("image chosen");
}

void ProgramSession::ClickCheckBox(int row)
{
    CAPhotoTree* tree = CommentPane().GetTree();
    // The check box rectangle is taken in viewport coordinates, so the click goes to the viewport.
    Click(tree->viewport(), Centre(tree->GetCheckBoxRect(row)));
    Step("row checked");
}

void ProgramSession::OnNextDialog(std::function<bool(QWidget*)> handle, int ms)
{
    // The timer and the clock live on the heap because they outlive this call, which returns at
    // once. Both are released by the lambda once it is done.
    auto* driver = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(driver, &QTimer::timeout, [driver, clock, handle = std::move(handle), ms] {
        QWidget* modal = QApplication::activeModalWidget();
        bool done = modal && handle(modal);
        if (!done && clock->elapsed() > ms) {
            ADD_FAILURE() << "the dialog a test waited for did not come up, or was not answered";
            // On timeout the failure is reported in any case, but only a CDialog is closed with
            // Cancel.
            if (auto* dialog = dynamic_cast<CDialog*>(modal))
                dialog->EndDialog(IDCANCEL);
            done = true;
        }
        if (done) {
            driver->stop();
            driver->deleteLater();
            delete clock;
        }
    });
    driver->start(20);
}

void ProgramSession::Type(QWidget* control, const std::string& text)
{
    TypeInto(control, text);
}

void ProgramSession::ClickButton(QWidget* button)
{
    Click(button);
}

void ProgramSession::ClickOutlineSpace()
{
    CAPhotoTree* tree = CommentPane().GetTree();
    QWidget* rows = tree->viewport();
    // Aims 4 pixels above the bottom of the viewport, where HitTest must report 0, meaning no row.
    const QPoint below(rows->width() / 2, rows->height() - 4);
    ASSERT_EQ(tree->HitTest(below), 0) << "the outline has no empty space to click";
    Click(rows, below);
    Step("outline space clicked");
}

void ProgramSession::TypeTitle(const std::string& title)
{
    auto* edit = qobject_cast<QLineEdit*>(CommentPane().GetDlgItem(APhotoCommentPane::kTitleEditId));
    ASSERT_NE(edit, nullptr);
    Click(edit);
    // Selecting all first makes the typed title replace the old one.
    edit->selectAll();
    TypeInto(edit, title);
    Step("title typed");
}

CAnoEntryArray ProgramSession::Outline()
{
    CAnoEntryArray entries;
    CommentPane().GetTree()->StoreItems(entries);
    return entries;
}

void ExpectSameOutline(const CAnoEntryArray& expected, const CAnoEntryArray& actual)
{
    // A size mismatch stops the comparison. Each field is then checked on its own, for readable
    // failures, and Equals checks the whole item.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        const CAnoItem& e = expected[i].GetItem();
        const CAnoItem& a = actual[i].GetItem();
        EXPECT_EQ(actual[i].GetLevel(), expected[i].GetLevel());
        EXPECT_EQ(a.GetKind(), e.GetKind());
        EXPECT_EQ(a.GetText(), e.GetText());
        EXPECT_EQ(a.GetAuthor(), e.GetAuthor());
        EXPECT_EQ(a.FormatTimeStamp(), e.FormatTimeStamp());
        EXPECT_EQ(a.GetArea(), e.GetArea());
        // Compared byte for byte over the whole LOGFONTA, including bytes after the face name's
        // terminator.
        EXPECT_EQ(0, std::memcmp(&a.GetFont(), &e.GetFont(), sizeof(LOGFONTA)));
        EXPECT_EQ(a.GetColor(), e.GetColor());
        // Both ranges are given, so attachments of different lengths count as different.
        EXPECT_TRUE(std::equal(a.GetAttachment().begin(), a.GetAttachment().end(), e.GetAttachment().begin(),
                               e.GetAttachment().end()));
        EXPECT_TRUE(a.Equals(e));
    }
}

int StartAgain(const std::vector<std::string>& arguments, const std::string& folder)
{
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process; it is changed only around the spawn, so the
    // child starts in `folder`.
    fs::current_path(folder);
    const auto pid = SpawnProcess(std::string(PVX_BINARY_DIR) + "/bin/VelostraPI", arguments);
    fs::current_path(before);
    if (!pid)
        return -1;
    int status = 0;
    QElapsedTimer timer;
    timer.start();
    pid_t done = 0;
    // Polls for up to 30 s while processing events, so this program can answer the later start.
    while ((done = ::waitpid(*pid, &status, WNOHANG)) == 0 && timer.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // A child still running is killed and reaped; one that ended by a signal also gives -1.
    if (done == 0) {
        ::kill(*pid, SIGKILL);
        ::waitpid(*pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForDocument(ProgramSession& session, const std::string& path)
{
    QElapsedTimer timer;
    timer.start();
    // Polls every 20 ms, pumping events, for up to 10 s.
    while (session.Doc().GetPathName() != path && timer.elapsed() < 10000)
        ProgramSession::Pump(20);
    return session.Doc().GetPathName() == path;
}

CViewerDocTemplate* ViewerTemplate(ProgramSession& session)
{
    // Returns the first registered template that is a viewer.
    for (CDocTemplate* t : session.App().GetDocTemplates())
        if (auto* viewer = dynamic_cast<CViewerDocTemplate*>(t))
            return viewer;
    return nullptr;
}

bool StartProgramAfresh(QProcess& run, const std::string& folder, const char* path, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // User settings go to `folder`. With the machine variable removed, the program uses the
    // machine settings beside its binary.
    env.insert("PVX_REGISTRY_USER_DIR", QString::fromStdString(folder));
    env.remove("PVX_REGISTRY_MACHINE_DIR");
    // Its own runtime folder and home give the child its own instance lock and first-start state.
    // QT_QPA_PLATFORM=xcb puts it on the X server.
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder));
    env.insert("HOME", QString::fromStdString(folder));
    env.insert("QT_QPA_PLATFORM", "xcb");
    run.setProcessEnvironment(env);
    // The child's output goes to the test's own output.
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QStringLiteral(PVX_BINARY_DIR "/") + path, arguments);
    return run.waitForStarted(10000);
}
