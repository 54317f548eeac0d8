// The QApplication every program and widget test runs. Every event of the user-interface thread,
// and so every command, timer, paint and input handler, is delivered through its notify: an
// exception that leaves a handler ends there and is reported by the application object
// (CWinApp::ReportException) instead of unwinding through Qt's event loop. A file-size limit
// makes writes fail (EFBIG) instead of ending the program (SIGXFSZ is ignored, in this program
// only: see platform/system/ProgramSignals.h). A program that asks for it ends on SIGTERM, SIGHUP
// and SIGINT as on its own exit (CatchEndSignals).
#pragma once

#include <QApplication>

#include <functional>

class QSocketNotifier;

class CGuiApplication : public QApplication {
public:
    CGuiApplication(int& argc, char** argv);
    ~CGuiApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // From now on the signals that end a program from outside (SIGTERM at logout or from a
    // session manager, SIGHUP, SIGINT: platform/system/ProgramSignals.h) no longer end it where
    // it stands: each is only noted, and the handler given to OnEndSignal runs on the window
    // thread from the event loop, so the program can end as its own exit does. A signal that
    // was ignored when the program started (nohup) stays ignored. A second one of the same
    // signal ends the program at once, as it would have without this. Until the QApplication
    // goes. False when they could not be caught (the defaults then hold).
    bool CatchEndSignals();
    // What a caught ending signal runs. A signal that came before it was set runs it as soon as
    // the event loop runs.
    void OnEndSignal(std::function<void()> handler);

private:
    void TakeEndSignals();

    int m_endSignalPipe[2] = {-1, -1};
    QSocketNotifier* m_endSignalNotifier = nullptr;
    std::function<void()> m_endHandler;
    bool m_endPending = false;
};

// Qt's own texts (the buttons of message boxes, the file, print and font dialogs, the names of
// standard folders) in Japanese, whatever the locale of the user says: the programs speak
// Japanese throughout. Loads Qt's translation from the installed Qt's translations folder once
// per application; false when it is not installed.
bool InstallQtJapaneseTranslation();
