#include "platform/gui/GuiApplication.h"

#include "platform/gui/WinApp.h"
#include "platform/system/ProgramSignals.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <exception>

namespace {

constexpr const char* kQtTranslationName = "pvx-qtbase-ja";

} // namespace

CGuiApplication::CGuiApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Programs started from here get these back at their defaults (ProcessStart).
    IgnoreProgramSignals();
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
