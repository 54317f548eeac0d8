#include "platform/gui/GuiApplication.h"

#include "platform/gui/WinApp.h"
#include "platform/system/ProgramSignals.h"

#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kQtTranslationName = "pvx-qtbase-ja";

// The pipe's end the signal handler writes to; -1 while no ending signal is caught.
volatile sig_atomic_t g_endSignalWriter = -1;

// Only notes the signal: all else waits for the event loop. write() is safe in a handler, and
// on a full pipe (signals the loop has not taken yet) the note is there already.
void NoteEndSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    const int fd = g_endSignalWriter;
    if (fd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    errno = saved;
}

} // namespace

CGuiApplication::CGuiApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Programs started from here get these back at their defaults (ProcessStart).
    IgnoreProgramSignals();
}

CGuiApplication::~CGuiApplication()
{
    if (m_endSignalPipe[0] < 0)
        return;
    // The defaults come back before the pipe goes, so no handler writes to a closed descriptor.
    for (const int signal : kSignalsThatEndThePrograms) {
        struct sigaction current{};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == NoteEndSignal)
            std::signal(signal, SIG_DFL);
    }
    g_endSignalWriter = -1;
    delete m_endSignalNotifier;
    ::close(m_endSignalPipe[0]);
    ::close(m_endSignalPipe[1]);
}

bool CGuiApplication::CatchEndSignals()
{
    if (m_endSignalPipe[0] >= 0)
        return true;
    if (::pipe2(m_endSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_endSignalPipe[0] = m_endSignalPipe[1] = -1;
        return false;
    }
    m_endSignalNotifier = new QSocketNotifier(m_endSignalPipe[0], QSocketNotifier::Read, this);
    connect(m_endSignalNotifier, &QSocketNotifier::activated, this, [this] { TakeEndSignals(); });
    g_endSignalWriter = m_endSignalPipe[1];
    bool caught = true;
    for (const int signal : kSignalsThatEndThePrograms) {
        struct sigaction previous{};
        if (::sigaction(signal, nullptr, &previous) != 0) {
            caught = false;
            continue;
        }
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action{};
        action.sa_handler = NoteEndSignal;
        sigemptyset(&action.sa_mask);
        // Calls in progress (a wait for the mail program, a write) go on; the second signal
        // finds the default again.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        if (::sigaction(signal, &action, nullptr) != 0)
            caught = false;
    }
    return caught;
}

void CGuiApplication::OnEndSignal(std::function<void()> handler)
{
    m_endHandler = std::move(handler);
    if (m_endPending && m_endHandler) {
        m_endPending = false;
        QTimer::singleShot(0, this, [this] {
            if (m_endHandler)
                m_endHandler();
        });
    }
}

void CGuiApplication::TakeEndSignals()
{
    char bytes[64];
    while (::read(m_endSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (!m_endHandler) {
        m_endPending = true;
        return;
    }
    m_endHandler();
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
