// The authoring program run in the test's process as a user runs it: its application object
// with the program's own windows and resources, driven through menus and toolbar commands,
// mouse and keyboard on the picture, the editors and the outline, with the file questions and
// message boxes answered by the test. End-to-end tests of every part of the program build on
// it: each step can be watched (the test on the X server keeps a screenshot of each).
#pragma once

#include "core/app/APhotoApp.h"
#include "core/format/AnoEntry.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/SoundServerDevices.h"
#include "platform/system/tests/ScratchFolder.h"
#include "ui/color/ColorMatchingLayer.h"

#include <QPoint>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class APhotoCommentPane;
class QProcess;
class APhotoImgPane;
class CAnoMainFrame;
class CAPhotoDoc;
class CAPhotoView;
class CImageCtrl;
class CViewerDocTemplate;

class ProgramSession {
public:
    // Settings, runtime, data and home folders under `folder` (the home with its Music and
    // Pictures); the importers and exporters of the build's bin/ folder.
    explicit ProgramSession(const std::string& folder);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // Starts the program (with a file as on its command line); false when it ended at once.
    bool Start(const std::vector<std::string>& arguments = {});
    // The exit command, as the menu gives it, then the program's own end.
    void Quit();
    bool IsRunning() const { return m_app != nullptr; }

    CAPhotoApp& App() { return *m_app; }
    CAnoMainFrame& Frame();
    CAPhotoView& View();
    CAPhotoDoc& Doc();
    APhotoImgPane& ImgPane();
    APhotoCommentPane& CommentPane();
    CImageCtrl& Picture();

    // ---- what a user does -------------------------------------------------------------------
    // A command as the menu or the toolbar gives it (its action triggered); false when it was
    // disabled.
    bool Command(UINT id);
    // The next file question is answered with the path (or cancelled with "").
    void AnswerFile(const std::string& path) { m_fileAnswers.push_back(path); }
    // Open (Ctrl+O): the open question answered with the path.
    bool OpenFile(const std::string& path);
    // Save as: the save question answered with the path.
    bool SaveAs(const std::string& path);
    // A toolbar tool: 258 rectangle, 259 rounded, 260 ellipse, 261 freehand, 263 hand.
    void SelectTool(UINT id);
    // Presses the left button at the first point of the picture, moves through the others and
    // releases at the last (picture pixels).
    void DragOnPicture(const std::vector<QPoint>& picturePoints);
    // Brings an editor to the front by clicking its tab (0 text, 1 sound, 2 image).
    void ClickEditorTab(int tab);
    // Types into the text editor.
    void TypeAnnotationText(const std::string& text);
    // The front editor's add button.
    void ClickAdd();
    // Records `ms` milliseconds in the sound editor through the recording dialog.
    void RecordSound(int ms);
    // Shows the file's folder in the image editor and selects the file.
    void ChooseImageFile(const std::string& path);
    // Clicks the check box of an outline row (1-based).
    void ClickCheckBox(int row);
    // Clicks the outline below its last row.
    void ClickOutlineSpace();
    // The title box of the comment pane: replaces its text by typing.
    void TypeTitle(const std::string& title);

    // Answers the next modal window that comes up while a command runs: `handle` is given each
    // modal window until it returns true (it clicks or types as a user does). Gives up after
    // `ms`, ending the window with Cancel, so a test fails instead of hanging.
    void OnNextDialog(std::function<bool(QWidget* modal)> handle, int ms = 20000);
    // Types text into a control as a user does (Japanese through the input method).
    static void Type(QWidget* control, const std::string& text);
    static void ClickButton(QWidget* button);

    // The outline as the comment pane holds it.
    CAnoEntryArray Outline();
    // Processes events (and posted commands) for `ms`.
    static void Pump(int ms = 0);

    // Called after every step with its name (screenshots, checks).
    std::function<void(const std::string& step)> onStep;
    // Message boxes shown, with the answer given to each (IDOK unless set before).
    std::vector<std::string> messages;
    int answer = IDOK;

private:
    void Step(const std::string& name);
    QPoint PictureToWidget(QPoint picturePoint);

    std::string m_folder;
    // The sound server stays the one of the test's runtime folder.
    ScopedEnv m_pulse;
    ScopedEnv m_user;
    ScopedEnv m_machine;
    ScopedEnv m_runtime;
    ScopedEnv m_data;
    ScopedEnv m_home;
    MessageBoxService m_previousMessages;
    FileDialogService m_previousFiles;
    std::deque<std::string> m_fileAnswers;
    // The colour matching VelostraPI installs before its application object.
    ColorMatchingScope m_colorMatching;
    std::unique_ptr<CAPhotoApp> m_app;
};

// The outline a test compares, one entry after another with every stored field.
void ExpectSameOutline(const CAnoEntryArray& expected, const CAnoEntryArray& actual);

// A later start of the real program (bin/VelostraPI) in `folder` with `arguments`, as a user
// starts it from a file manager or a shell; waits for it to end while this program's event
// loop runs (it answers the later start from there). Its exit status; -1 when it did not end.
int StartAgain(const std::vector<std::string>& arguments, const std::string& folder);
// Waits until the session's document is the file at `path`; false when it did not come.
bool WaitForDocument(ProgramSession& session, const std::string& path);
// The image viewer's template the program registers; null when it registers none.
CViewerDocTemplate* ViewerTemplate(ProgramSession& session);
// Starts a program of the build (`path` below its folder, "bin/VelostraPI") on the X server as a
// user's first start: settings, home and instance lock of its own in `folder`, so that no other
// running program takes the start, and the machine settings installed beside the program.
// False when it did not start.
bool StartProgramAfresh(QProcess& run, const std::string& folder, const char* path, const QStringList& arguments);
