/*
 * Makes the 8-point screen font from the face string, then derives a text height from its
 * description, a context's mapping and the size factor.
 */
#include "ui/style/AnoTextStyle.h"

#include "platform/gui/DC.h"
#include "platform/gui/Resources.h"

CAnoTextStyle::CAnoTextStyle()
{
    m_font.CreatePointFont(80, LoadStringResource(kFaceString));
    m_font.GetLogFont(&m_logFont);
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
    // Widened before multiplying; the division truncates, so -11 * 600 / 96 gives -68.
    return static_cast<int>(static_cast<long long>(height) * m_size / kBaseSize);
}
