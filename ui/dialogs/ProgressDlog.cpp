/*
 * Runs a CWorkerJob under a modal dialog and copies the job's state onto the controls on the
 * user-interface thread. The constructor adds the dialog to a process-wide list and wires the
 * job's done notice to EndIfDone. The first show places the dialog where the last one closed and
 * starts the job. A poll timer copies progress and the cancel request to the bar and Cancel, and
 * once the job has reported a total for 20 seconds a second timer refreshes the remaining-time
 * estimate. DoModal joins the job and then calls OnJobEnded, and the destructor cancels and joins
 * any job still running.
 */
#include "ui/dialogs/ProgressDlog.h"

#include "media/draw/ColorScheme.h"
#include "platform/gui/Resources.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Remaining-time texts: whole minutes, or seconds.
constexpr UINT kRemainingMinutesString = 6161;
constexpr UINT kRemainingSecondsString = 6208;
constexpr UINT kCancelAcceptedString = 6177;

// Constructors insert at the front and destructors erase wherever the dialog is, which keeps the
// newest first.
std::vector<CProgressDlog*>& OpenDialogs()
{
    static std::vector<CProgressDlog*> dialogs;
    return dialogs;
}

QPoint& LastPosition()
{
    // Both coordinates stay kNoPosition until a shown dialog is destroyed or SetLastPosition sets
    // them.
    static QPoint position(CProgressDlog::kNoPosition, CProgressDlog::kNoPosition);
    return position;
}

std::string FormatNumber(UINT stringId, int value)
{
    const std::string format = LoadStringResource(stringId);
    if (format.empty())
        return {};
    // A missing text gives an empty string, and snprintf cuts longer results to 255 characters.
    char text[256];
    std::snprintf(text, sizeof text, format.c_str(), value);
    return text;
}

} // namespace

// The job lambda captures this, so it must not outlive the dialog; the destructor's Cancel and
// Join ensure that.
CProgressDlog::CProgressDlog(UINT templateId, JobFunction job, QWidget* parent)
    : CDialogEx(templateId, parent), m_function(std::move(job)),
      m_job(m_function ? CWorkerJob::Job([this](CWorkerJob& j) { m_function(*this, j); }) : CWorkerJob::Job())
{
    OpenDialogs().insert(OpenDialogs().begin(), this);
    // EndIfDone ignores calls while m_modal is false, so a done notice that arrives before the
    // modal loop runs is caught later by the poll's EndIfDone.
    m_job.SetDoneNotice(this, [this] { EndIfDone(); });
}

CProgressDlog::~CProgressDlog()
{
    // A dialog that was never run modally may still have a job running: it ends here.
    m_job.Cancel();
    m_job.Join();
    // Only a dialog that was shown records its place, so one never shown cannot overwrite it.
    if (m_shownOnce)
        LastPosition() = pos();
    auto& open = OpenDialogs();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

const std::vector<CProgressDlog*>& CProgressDlog::GetOpenDialogs()
{
    return OpenDialogs();
}

QPoint CProgressDlog::GetLastPosition()
{
    return LastPosition();
}

void CProgressDlog::SetLastPosition(QPoint position)
{
    LastPosition() = position;
}

bool CProgressDlog::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS_BAR))) {
        bar->setTextVisible(false);
        bar->setVisible(false);
        const COLORREF c = GetSchemeSysColor(COLOR_MENU);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Base, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        palette.setColor(QPalette::Window, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        bar->setPalette(palette);
    }
    SetTimer(kPollTimer, kPollMs);
    return true;
}

int CProgressDlog::DoModal()
{
    // m_ending is reset so that a dialog run again can end again.
    m_modal = true;
    m_ending = false;
    const int result = CDialogEx::DoModal();
    m_modal = false;
    // OnJobEnded runs after the join, so it can read what the job stored without racing the
    // worker.
    m_job.Join();
    OnJobEnded();
    return result;
}

void CProgressDlog::OnShowWindow(bool show)
{
    CDialogEx::OnShowWindow(show);
    if (!show || m_shownOnce)
        return;
    m_shownOnce = true;
    const QPoint last = LastPosition();
    // Setting either coordinate moves the dialog, and the job starts only after the move, on the
    // first show.
    if (last.x() != kNoPosition || last.y() != kNoPosition)
        move(last);
    m_job.Start();
}

void CProgressDlog::SetMessage(const std::string& text)
{
    // On the dialog's thread the text applies at once; from the worker it is copied into a posted
    // call.
    if (QThread::currentThread() == thread()) {
        ApplyMessage(text);
        return;
    }
    CWorkerJob::PostToUi(this, [this, text] { ApplyMessage(text); });
}

void CProgressDlog::SetMessage(UINT stringId)
{
    SetMessage(LoadStringResource(stringId));
}

void CProgressDlog::ApplyMessage(const std::string& text)
{
    if (GetDlgItemText(IDC_PROGRESS_MESSAGE) != text)
        SetDlgItemText(IDC_PROGRESS_MESSAGE, text);
}

void CProgressDlog::SetBar(int position, int range, bool shown)
{
    m_job.SetProgress(position, range);
    // Once shown, the bar stays shown: nothing clears m_barShown.
    if (shown)
        m_barShown.store(true);
    OnWorkerProgress();
}

void CProgressDlog::OnCancel()
{
    // A second Cancel, Escape or close after the flag is set does nothing, so the cancel clock is
    // not restarted.
    if (m_job.IsCancelled())
        return;
    SetMessage(kCancelAcceptedString);
    EnableDlgItem(IDCANCEL, false);
    m_job.Cancel();
    m_cancelClock.start();
}

void CProgressDlog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter cancels only when Cancel has the focus; it never ends the dialog otherwise.
        QWidget* cancel = GetDlgItem(IDCANCEL);
        if (cancel && cancel->hasFocus() && cancel->isEnabled())
            OnCancel();
        event->accept();
        return;
    }
    CDialogEx::keyPressEvent(event);
}

void CProgressDlog::ApplyJobState()
{
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS_BAR))) {
        const int range = std::max(0, m_job.GetTotal());
        // A range of at least 1 avoids Qt's busy indicator for a 0 to 0 range, and the position is
        // clamped into it.
        bar->setRange(0, std::max(1, range));
        bar->setValue(std::clamp(m_job.GetPosition(), 0, std::max(1, range)));
        if (m_barShown.load() && !bar->isVisible())
            bar->setVisible(true);
    }
    // exchange consumes the request, so each AllowCancel enables Cancel at most once, and never
    // after a cancel.
    if (m_cancelAllowed.exchange(false) && !m_job.IsCancelled())
        EnableDlgItem(IDCANCEL, true);
}

void CProgressDlog::OnTimer(UINT id)
{
    if (id == kEstimateTimer) {
        UpdateEstimate();
        return;
    }
    if (id != kPollTimer)
        return CDialogEx::OnTimer(id);
    ApplyJobState();
    // The start clock begins at the first poll that sees a total, so time spent before that is not
    // counted in the estimate.
    if (m_job.GetTotal() > 0 && !m_startClock.isValid())
        m_startClock.start();
    if (m_startClock.isValid() && !m_estimateTimer && m_startClock.elapsed() >= kEstimateDelayMs) {
        m_estimateTimer = true;
        SetTimer(kEstimateTimer, kEstimateMs);
    }
    EndIfDone();
}

void CProgressDlog::EndIfDone()
{
    if (!m_job.IsDone() || !m_modal || m_ending)
        return;
    // Only a user cancel starts m_cancelClock, so a job that cancelled itself ends at once.
    // Example: cancelled at 0 ms and done at 200 ms, the end is retried 400 ms later.
    if (m_job.IsCancelled() && m_cancelClock.isValid()) {
        const qint64 left = kCancelShownMs - m_cancelClock.elapsed();
        if (left > 0) {
            QTimer::singleShot(std::chrono::milliseconds(left), this, [this] { EndIfDone(); });
            return;
        }
    }
    m_ending = true;
    EndDialog(m_job.IsCancelled() ? IDCANCEL : IDOK);
}

void CProgressDlog::UpdateEstimate()
{
    const int total = m_job.GetTotal();
    const int count = m_job.GetPosition();
    // Nothing done yet tells nothing about the rest.
    if (total <= 0 || count <= 0 || count > total || !m_startClock.isValid())
        return;
    const uint64_t elapsed = static_cast<uint64_t>(m_startClock.elapsed());
    // Elapsed time is scaled by the remaining share: 30000 ms for 300 of 1000 gives 30000 * 700 /
    // 300 = 70000 ms.
    const uint64_t remaining = elapsed * static_cast<uint64_t>(total - count) / static_cast<uint64_t>(count);
    // Only a lower estimate replaces the shown one, so the remaining time never goes up.
    if (remaining >= m_bestEstimate)
        return;
    m_bestEstimate = remaining;
    SetDlgItemText(IDC_PROGRESS_REMAINING, FormatRemaining(remaining));
}

std::string CProgressDlog::FormatRemaining(uint64_t remainingMs)
{
    const uint64_t seconds = remainingMs / 1000;
    // Example: 70000 ms is 70 seconds, shown as (70 + 59) / 60 = 2 minutes; milliseconds are
    // dropped first, so 50999 ms still counts as 50 seconds.
    if (seconds > 50)
        return FormatNumber(kRemainingMinutesString, static_cast<int>(std::min<uint64_t>((seconds + 59) / 60, 1000000)));
    static const int kSteps[] = {5, 10, 15, 20, 25, 30, 40, 50};
    int shown = 50;
    // Seconds round up to the next step, for example 12 gives 15 and 0 gives 5; at most 50 reach
    // here, so a step always matches.
    for (int step : kSteps) {
        if (seconds <= static_cast<uint64_t>(step)) {
            shown = step;
            break;
        }
    }
    return FormatNumber(kRemainingSecondsString, shown);
}
