// Helpers of the dialog tests: the program's own resources, the message boxes a test sees, and
// driving a modal dialog from inside its loop.
#pragma once

#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <QApplication>
#include <algorithm>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

// The program's resource tables for the life of the object.
class ProgramResources {
public:
    ProgramResources() { RegisterResourceModule(VelostraPIResources()); }
    ~ProgramResources() { UnregisterResourceModule(VelostraPIResources()); }
};

// Records every message box instead of showing it, with whether a dialog was still open then.
class MessageRecorder {
public:
    struct Shown {
        std::string text;
        bool dialogOpen;
    };
    MessageRecorder()
    {
        m_previous = SetMessageBoxService([this](const MessageBoxRequest& r) {
            bool open = false;
            for (QWidget* w : QApplication::topLevelWidgets())
                open = open || (qobject_cast<QDialog*>(w) && w->isVisible());
            shown.push_back({r.text, open});
            return answers.empty() ? IDOK : answers[std::min(shown.size(), answers.size()) - 1];
        });
    }
    ~MessageRecorder() { SetMessageBoxService(m_previous); }
    std::vector<Shown> shown;
    // The answers to the first, second, ... box (the last one for any later box); IDOK without.
    std::vector<int> answers;

private:
    MessageBoxService m_previous;
};

// Calls `step` every millisecond while the dialog's modal loop runs, until it returns true.
template <class Dialog>
int RunModalWith(Dialog& dialog, std::function<bool()> step)
{
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (dialog.isVisible() && step())
            timer.stop();
    });
    timer.start(1);
    return dialog.DoModal();
}

class CImageBuffer;
// Same size, type and pixels.
bool SamePixels(const CImageBuffer& a, const CImageBuffer& b);

// A progress dialog whose job is held inside a progress report, once, when the bar's position
// and range satisfy `where`, until the user has cancelled: a cancel that lands mid-way, every
// time. The test presses Cancel with RunAndCancelWhenHeld.
template <class Base>
class Held : public Base {
public:
    using Where = std::function<bool(int position, int range)>;
    template <class... Args>
    explicit Held(Where where, Args&&... args) : Base(std::forward<Args>(args)...), m_where(std::move(where))
    {
    }
    std::atomic<bool> held{false};
    std::atomic<int> heldAt{-1};

protected:
    void OnWorkerProgress() override
    {
        const int position = this->GetJob().GetPosition();
        if (held || !m_where(position, this->GetJob().GetTotal()))
            return;
        heldAt = position;
        held = true;
        for (int i = 0; i < 20000 && !this->IsCancelled(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    Where m_where;
};

template <class Dialog>
int RunAndCancelWhenHeld(Dialog& dialog)
{
    return RunModalWith(dialog, [&] {
        if (!dialog.held)
            return false;
        QTest::mouseClick(dialog.GetDlgItem(IDCANCEL), Qt::LeftButton);
        return true;
    });
}
