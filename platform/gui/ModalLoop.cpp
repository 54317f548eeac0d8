#include "platform/gui/ModalLoop.h"

#include <QApplication>
#include <QTimer>

namespace {

// How often waiting work looks again: a modal window Qt runs on its own (a file question)
// closes without telling us.
constexpr int kPollMs = 50;

int& OpenLoops()
{
    static int open = 0;
    return open;
}

} // namespace

CModalLoopScope::CModalLoopScope()
{
    ++OpenLoops();
}

CModalLoopScope::~CModalLoopScope()
{
    --OpenLoops();
}

bool IsModalLoopOpen()
{
    return OpenLoops() > 0 || QApplication::activeModalWidget() != nullptr;
}

void RunWhenNoModalLoop(QObject* context, std::function<void()> work)
{
    if (!IsModalLoopOpen()) {
        work();
        return;
    }
    auto* timer = new QTimer(context);
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
        if (IsModalLoopOpen())
            return;
        timer->stop();
        timer->deleteLater();
        work();
    });
    timer->start();
}
