// CProgressDlog: the small modal dialog every long operation runs under: a message, a progress
// bar, a remaining-time line and Cancel. Its job runs on a CWorkerJob started when the dialog is
// first shown; a 200 ms timer polls the job's progress and cancel flags for the controls. The
// dialog ends as soon as the job tells it is done (or at a poll that finds it done): IDOK when it
// ran through, IDCANCEL when it was cancelled (by the user or by the job itself).
// The job never touches a control: it reports through the thread-safe calls below, which reach
// the controls on the user-interface thread.
#pragma once

#include "controls/dialog/DialogEx.h"
#include "platform/gui/WorkerJob.h"

#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

// The progress templates' controls.
constexpr UINT IDC_PROGRESS_MESSAGE = 2043;
constexpr UINT IDC_PROGRESS_REMAINING = 2310;
constexpr UINT IDC_PROGRESS_BAR = 2228;

class CProgressDlog : public CDialogEx {
public:
    using JobFunction = std::function<void(CProgressDlog& dialog, CWorkerJob& job)>;

    static constexpr UINT kPollTimer = 1;
    static constexpr UINT kPollMs = 200;
    static constexpr UINT kEstimateTimer = 2;
    static constexpr UINT kEstimateMs = 2000;
    // The estimate starts once the job has run this long.
    static constexpr qint64 kEstimateDelayMs = 20000;
    // A cancelled dialog stays open at least this long, so its message can be read.
    static constexpr qint64 kCancelShownMs = 600;
    // Position of a dialog before any progress dialog was closed.
    static constexpr int kNoPosition = -99999;

    // Without a job function the job counts as done at once.
    CProgressDlog(UINT templateId, JobFunction job, QWidget* parent = nullptr);
    ~CProgressDlog() override;

    // The modal loop, then the job is joined (without limit) and OnJobEnded runs: IDOK when the
    // job ran through, IDCANCEL when the cancel flag was set.
    int DoModal();

    // From any thread: the message line (only when it changes). A string id loads the text.
    virtual void SetMessage(const std::string& text);
    virtual void SetMessage(UINT stringId);

    // From the job: the bar's range and position and whether it shows, as the poll applies them.
    void SetBar(int position, int range, bool shown);
    // From the job: Cancel may be pressed (it stays disabled once cancelled).
    void AllowCancel() { m_cancelAllowed.store(true); }
    bool IsCancelled() const { return m_job.IsCancelled(); }
    // Sets the cancel flag when it is clear; true when this call set it. A job that fails sets
    // it so that the dialog ends with IDCANCEL, and reports only when it was the one to set it.
    bool CancelIfClear() { return m_job.CancelIfClear(); }
    CWorkerJob& GetJob() { return m_job; }

    // The progress dialogs open now, the newest first.
    static const std::vector<CProgressDlog*>& GetOpenDialogs();
    // Where the last progress dialog was when it was destroyed (kNoPosition before that).
    static QPoint GetLastPosition();
    static void SetLastPosition(QPoint position);

    // The remaining-time text for an estimate in milliseconds (minutes above 50 seconds, else
    // seconds rounded up to 5, 10, 15, 20, 25, 30, 40 or 50).
    static std::string FormatRemaining(uint64_t remainingMs);

    // Cancel, Escape and the close box: the message says the cancel was taken, Cancel greys and
    // the job is told to stop; the dialog stays until the job is done.
    void OnCancel() override;
    // Enter never ends a progress dialog.
    void OnOK() override {}

protected:
    bool OnInitDialog() override;
    void OnTimer(UINT id) override;
    void OnShowWindow(bool show) override;
    void keyPressEvent(QKeyEvent* event) override;
    // After the job was joined, on the user-interface thread: restore what the job borrowed
    // and report what it stored.
    virtual void OnJobEnded() {}
    // Called on the worker thread each time the job reports progress (SetBar).
    virtual void OnWorkerProgress() {}

private:
    void ApplyMessage(const std::string& text);
    void ApplyJobState();
    // Ends the modal loop when the job is done, a cancelled one not before it was shown
    // kCancelShownMs after the cancel.
    void EndIfDone();
    void UpdateEstimate();

    JobFunction m_function;
    CWorkerJob m_job;
    bool m_modal = false;
    bool m_ending = false;
    bool m_shownOnce = false;
    std::atomic<bool> m_barShown{false};
    std::atomic<bool> m_cancelAllowed{false};
    QElapsedTimer m_cancelClock;
    QElapsedTimer m_startClock; // runs once the job reported a total
    uint64_t m_bestEstimate = UINT64_MAX;
    bool m_estimateTimer = false;
};
