// The font question through one service that tests replace: a LOGFONT description (heights
// in pixels of the 96-dpi screen) in, the chosen one out.
#pragma once

#include "platform/system/WinTypes.h"

#include <functional>
#include <optional>

class QFont;
class QWidget;

struct FontDialogRequest {
    QWidget* parent;
    LOGFONTA font; // where the question starts
};
// The chosen description, or nullopt when the user cancelled.
using FontDialogService = std::function<std::optional<LOGFONTA>(const FontDialogRequest&)>;

FontDialogService SetFontDialogService(FontDialogService service);
std::optional<LOGFONTA> AskFont(const FontDialogRequest& request);

// The description of a Qt font: family as the face (UTF-8), the pixel height (points converted
// at 96 dpi) as a negative character height, weight, italic, underline, strike-out.
LOGFONTA LogFontFromQFont(const QFont& font);
