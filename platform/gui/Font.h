// A font made from the system's 60-byte LOGFONT record, which is kept exactly as given
// (annotation items archive it). The original's Gothic and Mincho faces map to installed
// Japanese fonts; a negative height is the character (em) height, a positive one the cell
// height, both in the logical units of the context the font is drawn on.
#pragma once

#include "platform/gui/GdiObject.h"
#include "platform/system/WinTypes.h"

#include <QFont>
#include <string>
#include <string_view>

class CFont : public CGdiObject {
public:
    CFont() : CGdiObject(Kind::Font) {}

    bool CreateFontIndirect(const LOGFONTA& lf);
    // Convenience for code that builds a font from parts; faceUtf8 is stored as UTF-8.
    bool CreateFont(int height, int weight, std::string_view faceUtf8, bool italic = false,
                    bool underline = false);
    // Point size in tenths of a point for a device of the given vertical resolution.
    bool CreatePointFont(int pointSize10, std::string_view faceUtf8, int dpiY = 96);

    const LOGFONTA& GetLogFont() const { return m_logFont; }
    bool GetLogFont(LOGFONTA* out) const
    {
        if (!IsCreated() || !out)
            return false;
        *out = m_logFont;
        return true;
    }
    // The Qt font to draw with; its pixel size is in the context's logical units.
    QFont ToQFont() const;

    // The installed family that stands in for a face name (UTF-8 or code page 932 bytes).
    static QString MapFaceName(std::string_view face);

private:
    LOGFONTA m_logFont{};
};
