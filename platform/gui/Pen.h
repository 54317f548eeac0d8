// A pen: style (PS_*), width in logical units (0 and 1 are one device pixel) and colour.
#pragma once

#include "platform/gui/GdiConst.h"
#include "platform/gui/GdiObject.h"

class CPen : public CGdiObject {
public:
    CPen() : CGdiObject(Kind::Pen) {}
    CPen(int style, int width, COLORREF color) : CPen() { CreatePen(style, width, color); }

    bool CreatePen(int style, int width, COLORREF color)
    {
        m_style = style;
        // Negative widths are clamped to 0.
        m_width = width < 0 ? 0 : width;
        // Keeps only the low three colour bytes and drops the high byte, so 0x02FF0000 is stored
        // as 0x00FF0000.
        m_color = color & 0x00FFFFFF;
        MarkCreated();
        return true;
    }
    int GetStyle() const { return m_style; }
    int GetWidth() const { return m_width; }
    COLORREF GetColor() const { return m_color; }
    // A pen that was never created, or was deleted, counts as null just as a PS_NULL pen does.
    bool IsNull() const { return !IsCreated() || m_style == PS_NULL; }

private:
    int m_style = PS_SOLID;
    int m_width = 0;
    COLORREF m_color = 0;
};
