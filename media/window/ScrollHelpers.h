// Scroll-bar helpers of the shared utilities, with the platform's meaning of range and page:
// positions run from min to max - page + 1, and max is the last unit of the content. A
// window's scroll bars are those of a scroll area, or its own child scroll bars by
// orientation; SB_CTL means the window is the scroll bar itself. Qt repaints by itself, so the
// redraw flags change nothing.
#pragma once

#include "platform/gui/Messages.h"
#include "platform/system/WinTypes.h"

class QScrollBar;
class QWidget;

constexpr int SB_CTL = 2;

// The scroll bar of the window for SB_HORZ, SB_VERT or SB_CTL; null when it has none.
QScrollBar* GetWindowScrollBar(QWidget* window, int bar);

// Sets the range and the page; the position is kept inside the new range. FALSE without a bar.
BOOL SetScrollRangeAndPage(QWidget* window, int bar, int min, int max, BOOL redraw, int page);
// The range as last set (min and max as given); FALSE without a bar.
BOOL GetScrollRangeEx(QWidget* window, int bar, int* min, int* max);
// Sets the position, kept inside the range; FALSE without a bar.
BOOL SetScrollPosEx(QWidget* window, int bar, int position, BOOL redraw);
