#include "media/window/WindowRects.h"

#include "media/util/ProfileSettings.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/WndBase.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace {

// Where the window is on the screen: a top-level window's geometry, a child's area mapped out.
QRect ScreenRect(const QWidget* window)
{
    if (window->isWindow())
        return window->geometry();
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

// The platform's parent chain runs through owned windows (dialogs) up to their owner.
bool ReachesWindow(const QWidget* widget, const QWidget* target)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == target)
            return true;
    }
    return false;
}

RECT ToRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Moves the window, no smaller than it can be, wholly into the display area; false when its
// rectangle lies off the display.
bool FitWindow(QWidget* window, RECT rect)
{
    // A window never gets smaller than its smallest size: a rectangle below it would grow past
    // the edge it was fitted to.
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    rect.right = LONG(std::max<int64_t>(rect.right, int64_t(rect.left) + least.width()));
    rect.bottom = LONG(std::max<int64_t>(rect.bottom, int64_t(rect.top) + least.height()));
    if (!FitRectToScreen(&rect))
        return false;
    window->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    return true;
}

// A frame takes its stored rectangle before its bars and its view exist, and they can make it
// larger than what was fitted: it is fitted again when it first shows, before it is mapped.
class FitOnFirstShow : public QObject {
public:
    explicit FitOnFirstShow(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || watched != parent())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        window->removeEventFilter(this);
        FitWindow(window, ToRect(window->geometry()));
        deleteLater();
        return false;
    }
};

bool ApplyStoredRect(QWidget* window, BOOL stored, RECT rect)
{
    if (!window || !stored || !FitWindow(window, rect))
        return false;
    if (!window->isVisible())
        new FitOnFirstShow(window);
    return true;
}

} // namespace

BOOL GetChildWindowRect(RECT* out, const QWidget* parent, const QWidget* child)
{
    if (!out)
        return FALSE;
    *out = RECT{};
    if (!parent || !child)
        return FALSE;
    const QRect screen = ScreenRect(child);
    *out = ToRect(QRect(parent->mapFromGlobal(screen.topLeft()), screen.size()));
    return TRUE;
}

BOOL GetDlgItemRect(RECT* out, const CWndBase* dialog, UINT id)
{
    if (!out)
        return FALSE;
    *out = RECT{};
    if (!dialog)
        return FALSE;
    const QWidget* item = dialog->GetDlgItem(id);
    return item ? GetChildWindowRect(out, dialog->GetWidget(), item) : FALSE;
}

QWidget* ChildWindowFromScreenPoint(int x, int y)
{
    const CWinApp* app = AfxGetApp();
    QWidget* main = app ? app->GetMainWnd() : nullptr;
    if (!main)
        return nullptr;
    const QPoint point(x, y);
    QWidget* window = QApplication::widgetAt(point);
    if (!window || !ReachesWindow(window, main))
        return nullptr;
    QWidget* child = window->childAt(window->mapFromGlobal(point));
    return child && child->isVisible() ? child : window;
}

void SaveWindowRect(const QWidget* window, std::string_view section, std::string_view name)
{
    if (window)
        WriteSettingRect(section, name, ToRect(ScreenRect(window)));
}

void SaveWindowRectById(uint32_t sectionId, uint32_t nameId, const QWidget* window)
{
    if (window)
        WriteSettingRectById(sectionId, nameId, ToRect(ScreenRect(window)));
}

bool RestoreWindowRect(QWidget* window, std::string_view section, std::string_view name)
{
    RECT rect{};
    return ApplyStoredRect(window, ReadSettingRect(section, name, &rect), rect);
}

bool RestoreWindowRectById(QWidget* window, uint32_t sectionId, uint32_t nameId)
{
    RECT rect{};
    return ApplyStoredRect(window, ReadSettingRectById(sectionId, nameId, &rect), rect);
}
