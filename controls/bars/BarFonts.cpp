/*
 * Builds each bar font once, on first call, from the platform's non-client metrics, and hands
 * every caller the same static instance.
 */
#include "controls/bars/BarFonts.h"

#include "platform/gui/Font.h"
#include "platform/gui/SysMetrics.h"

namespace {

CFont MakeFont(const LOGFONTA& lf)
{
    CFont font;
    font.CreateFontIndirect(lf);
    return font;
}

} // namespace

CFont& MenuBarFont()
{
    static CFont font = MakeFont(GetNonClientMetrics().lfMenuFont);
    return font;
}

CFont& StatusBarFont()
{
    static CFont font = MakeFont(GetNonClientMetrics().lfStatusFont);
    return font;
}
