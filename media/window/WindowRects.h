// Window geometry of the shared utilities: a child's rectangle in its parent's client
// coordinates, a dialog item's, the window under a screen point, and a window's rectangle kept
// in the settings, and giving it back.
#pragma once

#include "platform/system/WinTypes.h"

#include <cstdint>
#include <string_view>

class CWndBase;
class QWidget;

// The child's outer rectangle in the parent's client coordinates; FALSE (and an empty
// rectangle) without both windows.
BOOL GetChildWindowRect(RECT* out, const QWidget* parent, const QWidget* child);
// GetChildWindowRect of the dialog's item with the control id; an empty rectangle and FALSE
// when there is no such item.
BOOL GetDlgItemRect(RECT* out, const CWndBase* dialog, UINT id);
// The window of the application's main window under the screen point, or its visible child
// there; null without a main window or over another program's window (or none).
QWidget* ChildWindowFromScreenPoint(int x, int y);

// Writes the window's rectangle on the screen to the settings (the rectangle QWidget's
// setGeometry takes, so that a frame restored from it comes back where it was; the window
// manager's frame is not included).
void SaveWindowRect(const QWidget* window, std::string_view section, std::string_view name);
void SaveWindowRectById(uint32_t sectionId, uint32_t nameId, const QWidget* window);
// Gives the window the rectangle SaveWindowRect stored, no smaller than the window's smallest
// size and fitted into the display area (FitRectToScreen), and fits it again when it is first
// shown (its bars and view may have made it larger meanwhile); false, and the window untouched,
// when none is stored or it lies off the display.
bool RestoreWindowRect(QWidget* window, std::string_view section, std::string_view name);
bool RestoreWindowRectById(QWidget* window, uint32_t sectionId, uint32_t nameId);
