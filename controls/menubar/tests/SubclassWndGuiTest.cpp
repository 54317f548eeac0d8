// Several subclassers on one window: the order they see events in, consuming, removal, and the
// window going away under them.
#include "controls/menubar/SubclassWnd.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A custom event type registered once for the whole test binary, so the loggers only ever see the
// probes these tests send and let every other event through.
const QEvent::Type kProbe = static_cast<QEvent::Type>(QEvent::registerEventType());

// Records the probe events it sees and consumes them when told to.
class Recorder : public CSubclassWnd {
public:
    Recorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    bool consume = false;

protected:
    // Returns false for anything but a probe, so the window's own events are never touched. For a
    // probe it logs its name and returns consume, which the third test expects to stop the event
    // there.
    bool WindowProc(QEvent* event) override
    {
        if (event->type() != kProbe)
            return false;
        m_log.push_back(m_name);
        return consume;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// The window itself logs last.
class Window : public QWidget {
public:
    explicit Window(std::vector<std::string>& log) : m_log(log) {}

protected:
    bool event(QEvent* event) override
    {
        // Returning true ends the probe here, after any recorders that let it pass have logged.
        if (event->type() == kProbe) {
            m_log.push_back("window");
            return true;
        }
        return QWidget::event(event);
    }

private:
    std::vector<std::string>& m_log;
};

void Probe(QWidget* w)
{
    QEvent e(kProbe);
    QApplication::sendEvent(w, &e);
}

struct SubclassWndTest : ::testing::Test {
    std::vector<std::string> log;
    // The window sits in a unique_ptr so the last test can destroy it while both recorders are
    // still hooked. Members are built in declaration order, so log exists before anything that
    // holds a reference to it.
    std::unique_ptr<Window> window = std::make_unique<Window>(log);
    Recorder first{"first", log};
    Recorder second{"second", log};
};

TEST_F(SubclassWndTest, TheMostRecentSubclasserSeesEachEventFirstThenTheWindow)
{
    ASSERT_TRUE(first.HookWindow(window.get()));
    ASSERT_TRUE(second.HookWindow(window.get()));
    Probe(window.get());
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first", "window"}));
}

TEST_F(SubclassWndTest, RemovingTheFirstInstalledKeepsTheOtherWorking)
{
    first.HookWindow(window.get());
    second.HookWindow(window.get());
    first.UnhookWindow();
    EXPECT_FALSE(first.IsHooked());
    Probe(window.get());
    EXPECT_EQ(log, (std::vector<std::string>{"second", "window"}));
    second.UnhookWindow();
    log.clear();
    Probe(window.get());
    EXPECT_EQ(log, (std::vector<std::string>{"window"}));
}

TEST_F(SubclassWndTest, AConsumedEventReachesNeitherEarlierSubclassersNorTheWindow)
{
    first.HookWindow(window.get());
    second.HookWindow(window.get());
    second.consume = true;
    Probe(window.get());
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
}

TEST_F(SubclassWndTest, SubclassersLetGoOfAWindowThatIsDestroyed)
{
    first.HookWindow(window.get());
    second.HookWindow(window.get());
    // The widget is destroyed with both recorders still hooked on it; the checks that follow
    // require each of them to have let go.
    window.reset();
    EXPECT_FALSE(first.IsHooked());
    EXPECT_FALSE(second.IsHooked());
    // Hooking a null window is expected to fail.
    EXPECT_FALSE(first.HookWindow(nullptr));
    // Hooking a new window afterwards works as before.
    window = std::make_unique<Window>(log);
    ASSERT_TRUE(first.HookWindow(window.get()));
    Probe(window.get());
    EXPECT_EQ(log, (std::vector<std::string>{"first", "window"}));
}

} // namespace
