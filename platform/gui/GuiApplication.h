// The QApplication every program and widget test runs. Every event of the user-interface thread,
// and so every command, timer, paint and input handler, is delivered through its notify: an
// exception that leaves a handler ends there and is reported by the application object
// (CWinApp::ReportException) instead of unwinding through Qt's event loop. A file-size limit
// makes writes fail (EFBIG) instead of ending the program (SIGXFSZ is ignored, in this program
// only: see platform/system/ProgramSignals.h).
#pragma once

#include <QApplication>

class CGuiApplication : public QApplication {
public:
    CGuiApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's own texts (the buttons of message boxes, the file, print and font dialogs, the names of
// standard folders) in Japanese, whatever the locale of the user says: the programs speak
// Japanese throughout. Loads Qt's translation from the installed Qt's translations folder once
// per application; false when it is not installed.
bool InstallQtJapaneseTranslation();
