#include "platform/gui/ShellOpen.h"

#include "platform/system/ProcessStart.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cerrno>
#include <sys/wait.h>

namespace {

// Period of the check whether the opener has ended.
constexpr int kPollMs = 50;

// Watches one opener on the event loop until it ends or its time is out; the application
// object owns it, so a program that ends first leaves the opener to a background reaper.
class OpenerWatch : public QObject {
public:
    OpenerWatch(pid_t child, std::function<void()> nothingOpened, int watchMs)
        : QObject(QCoreApplication::instance()), m_child(child), m_nothingOpened(std::move(nothingOpened)),
          m_watchMs(watchMs)
    {
        m_age.start();
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start(kPollMs);
    }
    ~OpenerWatch() override
    {
        if (m_child > 0)
            ReapProcessInBackground(m_child);
    }

private:
    void Poll()
    {
        int status = 0;
        const pid_t ended = ::waitpid(m_child, &status, WNOHANG);
        if (ended == 0 && m_age.elapsed() < m_watchMs)
            return;
        if (ended < 0 && errno == EINTR)
            return;
        m_poll.stop();
        deleteLater();
        if (ended == 0)
            return; // still running: a program has the page
        m_child = -1;
        const bool failed = ended == -1 ? false : !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (failed && m_nothingOpened)
            m_nothingOpened();
    }

    pid_t m_child;
    std::function<void()> m_nothingOpened;
    int m_watchMs;
    QTimer m_poll;
    QElapsedTimer m_age;
};

} // namespace

void OpenWithDesktopProgram(const std::string& pathOrUrl, std::function<void()> nothingOpened, int watchMs)
{
    const auto child = SpawnProcess("xdg-open", {pathOrUrl});
    if (!child) {
        if (nothingOpened)
            nothingOpened();
        return;
    }
    if (!QCoreApplication::instance()) {
        ReapProcessInBackground(*child);
        return;
    }
    new OpenerWatch(*child, std::move(nothingOpened), watchMs);
}
