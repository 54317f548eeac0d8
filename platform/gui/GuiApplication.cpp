#include "platform/gui/GuiApplication.h"

#include "platform/gui/WinApp.h"

#include <exception>

CGuiApplication::CGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
