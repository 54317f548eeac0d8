// CAnoPrintPages: the printed pages of a message document. Page 1 shows the picture with the
// printed annotations' areas and the title; the annotation texts flow through cells (columns on
// a portrait page, rows on a landscape one), under a header (date, header text) and above a
// footer (footer text, page number). Everything is laid out in device units of the page's
// resolution, so a printer page, its preview on the screen and a page saved as PDF agree.
// The layout is made once per pagination and drawn page by page from it.
#pragma once

#include "core/format/AnoEntry.h"
#include "platform/system/WinTypes.h"

#include <QImage>
#include <QString>
#include <string>
#include <vector>

class CAnoTextStyle;
class CDC;
class CImageBuffer;

// What is printed; the pointers must stay valid while pages are laid out and drawn.
struct AnoPrintDocument {
    const CImageBuffer* picture = nullptr;   // the picture as printed (the printer-matched copy when there is one)
    const CAnoEntryArray* entries = nullptr; // the annotation outline in row order
    std::string title;
    bool multiColor = true;                  // areas in six colours, else all red
};

class CAnoPrintPages {
public:
    static constexpr int kMaxColumns = 8;

    // Area colour of the n-th printed annotation: red, green, blue, cyan, magenta, yellow in
    // turn, or red for every one without multicolour.
    static COLORREF GetAreaColor(int index, bool multiColor);
    // The outline rows that print, in order: those whose check state is not 0. A list of
    // another length than the outline (made for another outline) prints every row.
    static std::vector<int> MakePrintList(const std::vector<DWORD>& checks, size_t entryCount);

    CAnoPrintPages();
    ~CAnoPrintPages();
    CAnoPrintPages(const CAnoPrintPages&) = delete;
    CAnoPrintPages& operator=(const CAnoPrintPages&) = delete;

    void SetDocument(const AnoPrintDocument& document);
    const AnoPrintDocument& GetDocument() const { return m_doc; }

    // At the start of a print job on the printer's context: the page is the printable area,
    // inset by the printing offset plus 10/96 inch; the style's size becomes the vertical
    // resolution. Lays out and returns the page count (at least 1), also kept in the style.
    int BeginPrinting(CDC& dc, CAnoTextStyle& style);
    // Lays out for a page of the given size in device units of the resolution, inset by the
    // margins on every side, measuring texts on the context. Returns the page count.
    int Paginate(CDC& dc, CAnoTextStyle& style, SIZE pageSize, POINT margins, int resolution);
    // Draws the page (1-based; clamped to the pages laid out) as the last pagination laid it
    // out. Attached pictures print at full quality except on a window (the preview).
    void DrawPage(CDC& dc, int page) const;
    int GetPageCount() const { return m_pageCount; }
    int GetResolution() const { return m_resolution; }
    // Frees the layout and the prepared copy of the picture.
    void EndPrinting();

    // A piece of an annotation's text block in a cell (exposed for tests).
    struct Piece {
        int page = 1;
        RECT cell{};         // the cell the piece is clipped to
        int row = -1;        // outline row of the annotation
        int colorIndex = 0;  // position in the print list
        RECT shown{};        // the part of the cell the piece shows
        int offset = 0;      // how much of the block earlier pieces showed
        int textLeft = 0;    // where the block's text starts
        bool square = false; // the colour square before the first piece
        RECT cutout{};       // the annotation's area out of the picture (split pages), or empty
    };
    const std::vector<Piece>& GetPieces() const { return m_pieces; }
    // Page 1's picture cell and the body between header and footer (exposed for tests).
    const RECT& GetPictureCell() const { return m_pictureCell; }
    const RECT& GetBody() const { return m_body; }

private:
    // An annotation laid out at the cells' width: the picture part and the caption's lines,
    // relative to the block's top left.
    struct Block {
        struct Line {
            QString text;
            int top = 0; // from the caption's top
        };
        int width = -1;
        int height = 0;
        RECT picture{};
        POINT caption{};
        std::vector<Line> lines;
    };

    int Unit(int n) const { return n * m_resolution / 96; }
    void LayoutHeaderFooter(CDC& dc, const RECT& page);
    std::vector<RECT> PageCells(int page) const;
    Block MeasureBlock(CDC& dc, const CAnoItem& item, int width) const;
    int CutHeight(const Block& block, int offset, int available) const;
    void LayoutAnnotations(CDC& dc);
    const QImage& PictureImage() const;
    void DrawHeaderFooter(CDC& dc, int page) const;
    void DrawPictureCell(CDC& dc) const;
    void DrawPiece(CDC& dc, const Piece& piece, bool fullQuality) const;
    void DrawCutout(CDC& dc, const CAnoArea& area, const RECT& target) const;

    AnoPrintDocument m_doc;
    std::vector<int> m_printList;
    int m_resolution = 96;
    int m_pageCount = 1;
    SIZE m_pageSize{};
    // What the pagination took from the style, so drawing matches it.
    int m_columns = 2;
    bool m_split = true, m_numbers = true, m_date = true, m_markers = true;
    std::string m_header, m_footer, m_dateText;
    LOGFONTA m_textFont{};   // at the page's resolution
    // Header and footer geometry.
    RECT m_page{}, m_body{}, m_dateRect{}, m_headerRect{}, m_footerRect{}, m_numberRect{};
    RECT m_pictureCell{};
    std::vector<Piece> m_pieces;
    std::vector<Block> m_blocks; // by outline row
    mutable QImage m_pictureImage; // the picture as 32-bit pixels, made when first drawn
};
