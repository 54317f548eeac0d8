/*
 * Translates the platform's scroll model into QScrollBar's. In the platform's model, max is the
 * last unit of content and the position stops a page short; in Qt's, maximum is the last position.
 * SetScrollRangeAndPage keeps the platform max in a dynamic property so that GetScrollRangeEx can
 * give it back exactly. Once the bar's range no longer matches that property, the max is rebuilt
 * from the bar. For example, 0..99 with a page of 10 becomes Qt range 0..90.
 */
#include "media/window/ScrollHelpers.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace {

// The platform's maximum: the last unit of the content, which the position never reaches
// while a page is shown.
const char* const kMaxProperty = "pvxScrollMax";

} // namespace

QScrollBar* GetWindowScrollBar(QWidget* window, int bar)
{
    if (!window)
        return nullptr;
    if (bar == SB_CTL)
        return qobject_cast<QScrollBar*>(window);
    if (bar != SB_HORZ && bar != SB_VERT)
        return nullptr;
    const Qt::Orientation orientation = bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(window))
        return orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    // Only direct children count, and the first one with the right orientation wins.
    for (QScrollBar* child : window->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
        if (child->orientation() == orientation)
            return child;
    }
    return nullptr;
}

BOOL SetScrollRangeAndPage(QWidget* window, int bar, int min, int max, BOOL, int page)
{
    QScrollBar* scroll = GetWindowScrollBar(window, bar);
    if (!scroll)
        return FALSE;
    max = std::max(min, max);
    // A page never exceeds the whole range.
    page = std::clamp(page, 0, max - min + 1);
    scroll->setProperty(kMaxProperty, max);
    scroll->setPageStep(page);
    scroll->setRange(min, std::max(min, max - std::max(page - 1, 0)));
    return TRUE;
}

BOOL GetScrollRangeEx(QWidget* window, int bar, int* min, int* max)
{
    QScrollBar* scroll = GetWindowScrollBar(window, bar);
    if (!scroll)
        return FALSE;
    const int page = std::max(scroll->pageStep() - 1, 0);
    // The stored maximum holds while nobody else changed the range.
    const QVariant stored = scroll->property(kMaxProperty);
    // For example, 10..209 with a page of 50 gives 209 - 49 = 160, which matches. After
    // setRange(0, 100) it no longer matches, and max reads 100 + 49 = 149.
    const bool current = stored.isValid() && std::max(scroll->minimum(), stored.toInt() - page) == scroll->maximum();
    if (min)
        *min = scroll->minimum();
    if (max)
        *max = current ? stored.toInt() : scroll->maximum() + page;
    return TRUE;
}

BOOL SetScrollPosEx(QWidget* window, int bar, int position, BOOL)
{
    QScrollBar* scroll = GetWindowScrollBar(window, bar);
    if (!scroll)
        return FALSE;
    // QScrollBar clamps the value into its range, so 95 in 0..90 becomes 90.
    scroll->setValue(position);
    return TRUE;
}
