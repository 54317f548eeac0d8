// A logical palette: a list of colours. Our display has no palette hardware
// (RASTERCAPS without RC_PALETTE), so selecting one changes nothing on screen; DIB code
// still builds and reads palettes.
#pragma once

#include "platform/gui/GdiObject.h"
#include "platform/system/WinTypes.h"

#include <vector>

class CPalette : public CGdiObject {
public:
    CPalette() : CGdiObject(Kind::Palette) {}

    bool CreatePalette(const std::vector<RGBQUAD>& entries)
    {
        m_entries = entries;
        MarkCreated();
        return true;
    }
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    const std::vector<RGBQUAD>& GetEntries() const { return m_entries; }
    void DeleteObject() override
    {
        m_entries.clear();
        CGdiObject::DeleteObject();
    }

private:
    std::vector<RGBQUAD> m_entries;
};
