// CAnoTextStyle: how annotation texts are laid out when printed: the print options the print
// preview edits, the font description and the size factor (the resolution the page is drawn
// for) from which the printed text's font height is derived. The view owns one for its
// lifetime.
#pragma once

#include "platform/gui/Font.h"
#include "platform/system/WinTypes.h"

#include <string>
#include <vector>

class CDC;

class CAnoTextStyle {
public:
    // Texts are laid out for this resolution; other sizes scale every height by size / 96.
    static constexpr int kBaseSize = 96;
    // The face of the description and the comment font.
    static constexpr UINT kFaceString = 6267;

    CAnoTextStyle();

    CFont m_font;
    int m_columns = 2;       // annotations per page column (1 to 3)
    int m_splitPage = 1;     // the annotation's area cut out of the picture above its text
    int m_pageNumbers = 1;
    int m_date = 1;
    int m_areaMarkers = 1;   // areas outlined on the picture
    std::string m_header;
    std::string m_footer;
    int m_pageCount = 0;
    int m_size = kBaseSize;
    int m_inPrintDialog = 0; // set while the print preview runs
    LOGFONTA m_logFont{};    // 8-point font of the face string, as made for the screen
    std::vector<DWORD> m_expanded; // the annotation tree's expanded states

    // The description's height converted into the context's logical units (none: as it is),
    // scaled by size / 96.
    int GetFontHeight(const CDC* dc = nullptr) const;
    // Takes a font description (the comment pane's font when printing starts).
    void SetLogFont(const LOGFONTA& logFont) { m_logFont = logFont; }
};
