// What a print job tells the view about the page being printed.
#pragma once

#include "platform/system/WinTypes.h"

struct CPrintInfo {
    UINT m_nCurPage = 1;
    UINT m_nFromPage = 1;
    UINT m_nToPage = 0xFFFF;
    bool m_bContinuePrinting = true;
    bool m_bPreview = false;
    RECT m_rectDraw{}; // the page in device units

    void SetMinPage(UINT page) { m_minPage = page; }
    void SetMaxPage(UINT page) { m_maxPage = page; }
    UINT GetMinPage() const { return m_minPage; }
    UINT GetMaxPage() const { return m_maxPage; }

private:
    UINT m_minPage = 1;
    UINT m_maxPage = 0xFFFF;
};
