/*
 * Converts stored line breaks for display.
 */
#include "ui/panes/PaneText.h"

std::string ToDisplayText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone or trailing '\r' is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}
