// The font question through one service that tests replace: a LOGFONT description (heights
// in pixels of the 96-dpi screen) and optionally a text colour in, the chosen ones out.
#pragma once

#include "platform/system/WinTypes.h"

#include <functional>
#include <optional>

class QFont;
class QWidget;

struct FontDialogRequest {
    QWidget* parent;
    LOGFONTA font;              // where the question starts
    COLORREF color = kNoColor;  // the text colour to offer too (the effects); kNoColor: none
};
struct FontDialogAnswer {
    LOGFONTA font;
    COLORREF color; // as asked when no colour was offered
};
// The choice, or nullopt when the user cancelled.
using FontDialogService = std::function<std::optional<FontDialogAnswer>(const FontDialogRequest&)>;

FontDialogService SetFontDialogService(FontDialogService service);
// With a colour offered, the colour question follows the font question; cancelling it keeps the
// colour the question started from.
std::optional<FontDialogAnswer> AskFont(const FontDialogRequest& request);

// The description of a Qt font: family as the face (UTF-8), the pixel height (points converted
// at 96 dpi) as a negative character height, weight, italic, underline, strike-out.
LOGFONTA LogFontFromQFont(const QFont& font);
