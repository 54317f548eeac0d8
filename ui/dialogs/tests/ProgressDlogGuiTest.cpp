// The progress dialog's rules: it ends only when its job is done, as soon as it is (a cancelled
// one stays readable a while), with IDCANCEL after a cancel; the job is always joined; Enter
// cancels only from the Cancel button; a dialog opens where the last one was left; the
// remaining time is estimated from the job's progress.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "ui/dialogs/ImportProgressDlog.h"
#include "ui/dialogs/ProgressDlog.h"
#include "ui/dialogs/tests/DialogTestSupport.h"

namespace {

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A job that runs until it is cancelled.
void UntilCancelled(CProgressDlog&, CWorkerJob& job)
{
    // Polling every 2 ms ends the job within a few milliseconds of a cancel, so the dialog can
    // join it.
    while (!job.IsCancelled())
        SleepMs(2);
}

// The text of the message line.
std::string Message(CProgressDlog& d)
{
    return d.GetDlgItemText(IDC_PROGRESS_MESSAGE);
}

class ProgressDlogTest : public ::testing::Test {
protected:
    ProgramResources resources;
};

} // namespace

TEST_F(ProgressDlogTest, AJobDoneBeforeTheDialogShowsStillEndsItWithOk)
{
    std::atomic<bool> ran{false};
    // The job can finish before the dialog is shown; DoModal still returns IDOK once it sees the
    // job is done.
    CProgressDlog dialog(IDD_IMPORT_PROGRESS, [&](CProgressDlog&, CWorkerJob&) { ran = true; });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dialog.GetJob().IsDone());

    CProgressDlog nothing(IDD_IMPORT_PROGRESS, nullptr);
    EXPECT_EQ(nothing.DoModal(), IDOK) << "without a job the dialog ends at once";
}

// The job's done notice ends the dialog without the poll: at once after a run-through, and not
// before kCancelShownMs after a cancel.
TEST_F(ProgressDlogTest, TheJobsEndEndsTheDialogWithoutWaitingForThePoll)
{
    // The same check runs once with a run-through and once with a cancel.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "ran through");
        std::atomic<bool> go{false};
        CProgressDlog dialog(IDD_IMPORT_PROGRESS, [&](CProgressDlog&, CWorkerJob&) {
            while (!go)
                SleepMs(1);
        });
        // Without the notice the test fails here instead of waiting for ever.
        QTimer::singleShot(20000, &dialog, [&] { dialog.EndDialog(IDABORT); });
        QElapsedTimer clock;
        const int result = RunModalWith(dialog, [&] {
            // With the poll timer killed, only the job's done notice can end the dialog; otherwise
            // the 20-second single shot ends it with IDABORT and the result check fails.
            dialog.KillTimer(CProgressDlog::kPollTimer);
            // The clock starts at the cancel, so elapsed measures how long the cancelled dialog
            // stayed up.
            clock.start();
            if (cancel)
                dialog.OnCancel();
            // The job ends right away; after a cancel the dialog must still stay up at least
            // kCancelShownMs.
            go = true;
            return true;
        });
        EXPECT_EQ(result, cancel ? IDCANCEL : IDOK);
        if (cancel) {
            EXPECT_GE(clock.elapsed(), CProgressDlog::kCancelShownMs) << "its message stays readable";
        }
    }
}

TEST_F(ProgressDlogTest, CancelShowsItsMessageGreysTheButtonAndWaitsForTheJob)
{
    std::atomic<bool> sawCancel{false};
    CProgressDlog dialog(IDD_IMPORT_PROGRESS, [&](CProgressDlog& d, CWorkerJob& job) {
        d.SetMessage("working");
        while (!job.IsCancelled())
            SleepMs(2);
        sawCancel = true;
        SleepMs(300); // the job takes its time to stop: the dialog waits
    });
    std::string messageAtOnce;
    bool greyedAtOnce = false;
    QElapsedTimer clock;
    // The step waits until the job's message "working" has reached the label, then clicks Cancel
    // and reads the message and button state at once, while the job is still running.
    const int result = RunModalWith(dialog, [&] {
        if (Message(dialog) != "working")
            return false;
        clock.start();
        QTest::mouseClick(dialog.GetDlgItem(IDCANCEL), Qt::LeftButton);
        messageAtOnce = Message(dialog);
        greyedAtOnce = !dialog.GetDlgItem(IDCANCEL)->isEnabled();
        return true;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(messageAtOnce, "キャンセルを受け付けました\n処理を中断します");
    EXPECT_TRUE(greyedAtOnce);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(dialog.GetJob().IsDone()) << "joined before DoModal returns";
    // The job sleeps 300 ms after seeing the cancel, and that whole time falls inside DoModal.
    EXPECT_GE(clock.elapsed(), 300);
}

TEST_F(ProgressDlogTest, EscapeAndTheCloseBoxCancelButNeverEndTheDialogEarly)
{
    CProgressDlog dialog(IDD_IMPORT_PROGRESS, UntilCancelled);
    int step = 0;
    // The step presses Escape and closes the window once, then keeps returning false, so the timer
    // never stops; only the dialog can end the modal loop, after its job has seen the cancel.
    const int result = RunModalWith(dialog, [&] {
        if (step++ == 0) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.close();
        }
        return false;
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(ProgressDlogTest, EnterCancelsOnlyWithTheFocusOnCancel)
{
    std::atomic<int> ticks{0};
    CProgressDlog dialog(IDD_IMPORT_PROGRESS, [&](CProgressDlog&, CWorkerJob& job) {
        // Runs until cancelled, but at most two seconds.
        for (int i = 0; i < 1000 && !job.IsCancelled(); ++i) {
            ++ticks;
            SleepMs(2);
        }
    });
    // It starts true, so the check fails if phase 0 never pressed the keys.
    bool cancelledByEnterElsewhere = true;
    int phase = 0;
    const int result = RunModalWith(dialog, [&] {
        QWidget* cancel = dialog.GetDlgItem(IDCANCEL);
        if (phase == 0) {
            QWidget* other = dialog.GetDlgItem(IDC_PROGRESS_MESSAGE);
            // The message label takes focus only with a strong focus policy; phase 0 retries until
            // it has the focus.
            other->setFocusPolicy(Qt::StrongFocus);
            other->setFocus();
            if (!other->hasFocus())
                return false;
            QTest::keyClick(&dialog, Qt::Key_Return);
            QTest::keyClick(&dialog, Qt::Key_Enter);
            cancelledByEnterElsewhere = dialog.IsCancelled();
            phase = 1;
            return false;
        }
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
        return true;
    });
    EXPECT_FALSE(cancelledByEnterElsewhere);
    EXPECT_EQ(result, IDCANCEL);
    // Fewer than 1000 ticks means the job stopped before its two-second cap.
    EXPECT_LT(ticks.load(), 1000) << "Enter on Cancel stopped the job";
}

TEST_F(ProgressDlogTest, ANewDialogOpensWhereTheLastOneWasLeftAndOpenDialogsAreListed)
{
    // The last position is cleared, so the first dialog opens at its default place.
    CProgressDlog::SetLastPosition({CProgressDlog::kNoPosition, CProgressDlog::kNoPosition});
    QPoint shownAt;
    {
        CProgressDlog first(IDD_IMPORT_PROGRESS, UntilCancelled);
        // A dialog is listed as open from its construction, before DoModal.
        EXPECT_EQ(CProgressDlog::GetOpenDialogs().front(), &first);
        RunModalWith(first, [&] {
            first.move(123, 77);
            first.OnCancel();
            return true;
        });
        // The position after the move; destroying first records it as the last position, as
        // checked below.
        shownAt = first.pos();
    }
    EXPECT_EQ(CProgressDlog::GetLastPosition(), shownAt);
    CProgressDlog second(IDD_IMPORT_PROGRESS, UntilCancelled);
    {
        CProgressDlog third(IDD_IMPORT_PROGRESS, nullptr);
        // The list holds the newest dialog first.
        EXPECT_EQ(CProgressDlog::GetOpenDialogs(), (std::vector<CProgressDlog*>{&third, &second}));
    }
    // Destroying a dialog removes it from the list.
    EXPECT_EQ(CProgressDlog::GetOpenDialogs(), (std::vector<CProgressDlog*>{&second}));
    QPoint secondAt;
    RunModalWith(second, [&] {
        secondAt = second.pos();
        second.OnCancel();
        return true;
    });
    EXPECT_EQ(secondAt, shownAt);
}

TEST_F(ProgressDlogTest, TheBarShowsOnlyOnceTheJobSaysSoAndFollowsIt)
{
    std::atomic<bool> go{false};
    CProgressDlog dialog(IDD_IMPORT_PROGRESS, [&](CProgressDlog& d, CWorkerJob& job) {
        // The bar starts hidden at 0 of 200; the job holds until go is set, then shows the bar at
        // 150.
        d.SetBar(0, 200, false);
        while (!go)
            SleepMs(1);
        d.SetBar(150, 200, true);
        while (!job.IsCancelled())
            SleepMs(2);
    });
    auto* bar = qobject_cast<QProgressBar*>(dialog.GetDlgItem(IDC_PROGRESS_BAR));
    ASSERT_NE(bar, nullptr);
    bool hiddenFirst = false;
    int phase = 0;
    QElapsedTimer clock;
    RunModalWith(dialog, [&] {
        if (phase == 0) {
            clock.start();
            phase = 1;
        }
        // After 450 ms the bar must still be hidden; only then does the job go on.
        if (phase == 1 && clock.elapsed() > 450) {
            hiddenFirst = !bar->isVisible();
            go = true;
            phase = 2;
        }
        // A visible bar at 150 shows that the poll carried the job's values over.
        if (phase == 2 && bar->isVisible() && bar->value() == 150) {
            dialog.OnCancel();
            return true;
        }
        return false;
    });
    EXPECT_TRUE(hiddenFirst);
    EXPECT_EQ(bar->maximum(), 200);
    EXPECT_EQ(bar->value(), 150);
}

TEST_F(ProgressDlogTest, RemainingTimeTexts)
{
    // The rows mark the rounding edges: below 6000 ms the text reads 5 seconds, 6000 already reads
    // 10, 50999 is still in seconds, 51000 is one minute and 61000 is two.
    const struct {
        uint64_t ms;
        const char* text;
    } cases[] = {
        {0, "残り時間 約5秒"},         {4999, "残り時間 約5秒"},  {5999, "残り時間 約5秒"},
        {6000, "残り時間 約10秒"},     {21000, "残り時間 約25秒"}, {31000, "残り時間 約40秒"},
        {50999, "残り時間 約50秒"},    {51000, "残り時間 約1分"},  {61000, "残り時間 約2分"},
        {3600000, "残り時間 約60分"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProgressDlog::FormatRemaining(c.ms), c.text) << c.ms;
}

TEST_F(ProgressDlogTest, TheRemainingTimeIsEstimatedOnceTheJobRanTwentySeconds)
{
    // A job that does 4 percent of its work a second.
    CProgressDlog dialog(IDD_IMPORT_PROGRESS, [&](CProgressDlog& d, CWorkerJob& job) {
        QElapsedTimer t;
        t.start();
        while (!job.IsCancelled()) {
            // elapsed/250 gives 4 per second, capped at 99 so the bar never reaches its end and
            // the job runs until cancelled.
            d.SetBar(static_cast<int>(std::min<qint64>(t.elapsed() / 250, 99)), 100, true);
            SleepMs(20);
        }
    });
    std::string early = "not looked at";
    std::string estimate;
    QElapsedTimer clock;
    // The step waits 19 seconds, keeps the remaining-time text it sees first, then polls until
    // some text appears or 26 seconds have passed, and cancels.
    RunModalWith(dialog, [&] {
        if (!clock.isValid())
            clock.start();
        if (clock.elapsed() < 19000)
            return false;
        if (early == "not looked at")
            early = dialog.GetDlgItemText(IDC_PROGRESS_REMAINING);
        estimate = dialog.GetDlgItemText(IDC_PROGRESS_REMAINING);
        if (estimate.empty() && clock.elapsed() < 26000)
            return false;
        dialog.OnCancel();
        return true;
    });
    EXPECT_EQ(early, "") << "no estimate before twenty seconds";
    // After about 22 seconds 12 percent are left: about 3 seconds.
    EXPECT_EQ(estimate, "残り時間 約5秒");
}
