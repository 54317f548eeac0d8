#include "ui/style/AnoTextStyle.h"

#include "platform/gui/DC.h"
#include "platform/gui/Resources.h"

#include <algorithm>
#include <cstring>

namespace {

void SetFace(LOGFONTA& logFont, const std::string& face)
{
    std::memset(logFont.lfFaceName, 0, sizeof logFont.lfFaceName);
    std::memcpy(logFont.lfFaceName, face.data(), std::min(face.size(), sizeof logFont.lfFaceName - 1));
}

} // namespace

CAnoTextStyle::CAnoTextStyle()
{
    m_font.CreatePointFont(80, LoadStringResource(kFaceString));
    m_font.GetLogFont(&m_logFont);
}

int CAnoTextStyle::GetRowHeight() const
{
    return m_size * 36 / kBaseSize;
}

int CAnoTextStyle::GetFontHeight(const CDC* dc) const
{
    LONG height = m_logFont.lfHeight;
    if (dc) {
        // A distance, not a position: both ends go through the mapping.
        POINT points[2] = {{0, 0}, {0, height}};
        dc->DPtoLP(points, 2);
        height = points[1].y - points[0].y;
    }
    return static_cast<int>(static_cast<long long>(height) * m_size / kBaseSize);
}

bool CAnoTextStyle::CreateFont(CFont& font, int height) const
{
    LOGFONTA logFont = m_logFont;
    logFont.lfHeight = height;
    font.DeleteObject();
    return font.CreateFontIndirect(logFont);
}

bool CAnoTextStyle::CreateScaledFont(CFont& font, const CDC* dc) const
{
    return CreateFont(font, GetFontHeight(dc));
}

bool CAnoTextStyle::CreateCommentFont(CFont& font) const
{
    LOGFONTA logFont = m_logFont;
    const int height = GetRowHeight();
    logFont.lfHeight = height == 0 ? -1 : height;
    SetFace(logFont, LoadStringResource(kFaceString));
    font.DeleteObject();
    return font.CreateFontIndirect(logFont);
}
