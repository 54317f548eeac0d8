#include "platform/gui/GuiApplication.h"

#include "platform/gui/WinApp.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <csignal>
#include <exception>

namespace {

constexpr const char* kQtTranslationName = "pvx-qtbase-ja";

} // namespace

CGuiApplication::CGuiApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Under a file-size limit a write past it would end the program with the user's work;
    // ignored, the write fails with EFBIG and is reported as any failed write (a full disk).
    std::signal(SIGXFSZ, SIG_IGN);
}

bool CGuiApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Qt's own frames cannot be unwound safely: the event counts as not handled, and the
        // program goes on with its next event.
        AfxReportException(std::current_exception());
        return false;
    }
}

bool InstallQtJapaneseTranslation()
{
    if (!qApp)
        return false;
    if (qApp->findChild<QTranslator*>(kQtTranslationName, Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(qApp);
    translator->setObjectName(kQtTranslationName);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
