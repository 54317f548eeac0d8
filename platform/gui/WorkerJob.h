// A job on its own thread for the progress dialogs: started once (when the dialog is first
// shown), told to stop through an atomic cancel flag, reporting progress through atomics,
// reaching the user interface only through queued calls (also the notice that it is done), and
// always joined.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <thread>

class CWorkerJob {
public:
    using Job = std::function<void(CWorkerJob& job)>;

    explicit CWorkerJob(Job job) : m_job(std::move(job)) {}
    ~CWorkerJob() { Join(); }
    CWorkerJob(const CWorkerJob&) = delete;
    CWorkerJob& operator=(const CWorkerJob&) = delete;

    // Starts the thread the first time; later calls do nothing. Without a job the job
    // counts as done at once.
    void Start();
    // Before Start: `fn` runs on the receiver's thread once the job is done (after IsDone turned
    // true), so a dialog waiting for it need not wait for its next poll. Dropped like PostToUi.
    void SetDoneNotice(QObject* receiver, std::function<void()> fn)
    {
        m_noticeReceiver = receiver;
        m_notice = std::move(fn);
    }
    void Join();
    bool IsStarted() const { return m_started; }

    void Cancel() { m_cancel.store(true); }
    // Sets the cancel flag when it is clear; true when this call set it.
    bool CancelIfClear()
    {
        bool expected = false;
        return m_cancel.compare_exchange_strong(expected, true);
    }
    bool IsCancelled() const { return m_cancel.load(); }
    // Set by the thread as its last step, on every path (also when the job throws).
    bool IsDone() const { return m_done.load(); }
    void SetProgress(int position, int total)
    {
        m_total.store(total);
        m_position.store(position);
    }
    int GetPosition() const { return m_position.load(); }
    int GetTotal() const { return m_total.load(); }

    // Runs fn on the receiver's (user-interface) thread later; dropped when the receiver
    // is gone by then.
    static void PostToUi(QObject* receiver, std::function<void()> fn);

private:
    void MarkDone();

    Job m_job;
    QObject* m_noticeReceiver = nullptr;
    std::function<void()> m_notice;
    std::thread m_thread;
    bool m_started = false;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_position{0};
    std::atomic<int> m_total{0};
};
