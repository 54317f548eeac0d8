// A brush: solid colour, hollow, or an 8 x 8 monochrome pattern (bit 1 draws in the
// context's background colour, bit 0 in its text colour, as the platform does).
#pragma once

#include "platform/gui/GdiObject.h"
#include "platform/system/WinTypes.h"

#include <array>

class CBrush : public CGdiObject {
public:
    enum class Style { Solid, Hollow, Pattern };

    CBrush() : CGdiObject(Kind::Brush) {}
    explicit CBrush(COLORREF color) : CBrush() { CreateSolidBrush(color); }

    bool CreateSolidBrush(COLORREF color)
    {
        m_style = Style::Solid;
        m_color = color & 0x00FFFFFF;
        MarkCreated();
        return true;
    }
    bool CreateHollowBrush()
    {
        m_style = Style::Hollow;
        MarkCreated();
        return true;
    }
    // Rows top to bottom; bit 7 is the leftmost pixel.
    bool CreatePatternBrush(const std::array<BYTE, 8>& rows)
    {
        m_style = Style::Pattern;
        m_pattern = rows;
        MarkCreated();
        return true;
    }

    Style GetStyle() const { return m_style; }
    COLORREF GetColor() const { return m_color; }
    const std::array<BYTE, 8>& GetPattern() const { return m_pattern; }
    bool IsNull() const { return !IsCreated() || m_style == Style::Hollow; }

private:
    Style m_style = Style::Solid;
    COLORREF m_color = 0;
    std::array<BYTE, 8> m_pattern{};
};
