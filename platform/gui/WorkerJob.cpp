#include "platform/gui/WorkerJob.h"

#include <QMetaObject>

void CWorkerJob::Start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_job) {
        MarkDone();
        return;
    }
    m_thread = std::thread([this] {
        try {
            m_job(*this);
        } catch (...) {
            // A failed job still ends: the dialog waits for the done flag.
        }
        MarkDone();
    });
}

void CWorkerJob::MarkDone()
{
    m_done.store(true);
    // The receiver outlives the thread (its owner joins before it goes), so it may be named here.
    PostToUi(m_noticeReceiver, m_notice);
}

void CWorkerJob::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CWorkerJob::PostToUi(QObject* receiver, std::function<void()> fn)
{
    if (!receiver || !fn)
        return;
    QPointer<QObject> guard(receiver);
    QMetaObject::invokeMethod(receiver, [guard, fn = std::move(fn)] {
        if (guard)
            fn();
    }, Qt::QueuedConnection);
}
