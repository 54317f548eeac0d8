/*
 * Lays out and draws the printed pages of an annotated picture. Paginate snapshots the style,
 * places date, header, footer and page-number rectangles around a body, then LayoutAnnotations
 * splits the body into cells and cuts each printed annotation's measured block, its attachment
 * picture and wrapped caption lines, into pieces tied to a page and cell. DrawPage draws the
 * header and footer, on page 1 the picture with its area markers and title, and every piece of
 * that page. The 32-bit picture image is converted on first use and kept until SetDocument
 * replaces the document. SetDocument and then BeginPrinting or Paginate come before DrawPage.
 */
#include "ui/print/AnoPrintPages.h"

#include "core/app/AnoItemDraw.h"
#include "core/app/PrintableArea.h"
#include "media/image/ImageBuffer.h"
#include "media/util/DateTimeUtils.h"
#include "media/util/RectUtils.h"
#include "platform/gui/DC.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/Font.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Rgn.h"
#include "ui/style/AnoTextStyle.h"

#include <QPainter>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <thread>

namespace {

// Resource id of the face name every printout font uses.
constexpr UINT kFaceString = 6267;
// Header text: centred, word-wrapped; footer text the same, left aligned.
constexpr UINT kHeaderFormat = DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK | DT_CENTER;
constexpr UINT kFooterFormat = DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK;
// Single-line format for the date, page numbers and title.
constexpr UINT kLineFormat = DT_SINGLELINE | DT_NOPREFIX;
constexpr int kDatePoints = 18;
constexpr int kHeaderPoints = 20;
constexpr int kNumberPoints = 12;
constexpr int kTitlePoints = 20;
constexpr int kMaxLevel = 7;

// A point font of the printout's face for the resolution.
void MakePointFont(CFont& font, int points, int resolution)
{
    // CreatePointFont takes tenths of a point, so 20 points becomes 200, sized for the given
    // resolution.
    font.CreatePointFont(points * 10, LoadStringResource(kFaceString), resolution);
}

// Measures wrapped height at the rectangle's width: the bottom is collapsed and DT_CALCRECT grows
// it; the caller's rectangle is a copy and is left alone.
int TextHeight(CDC& dc, const std::string& text, RECT rect, UINT format)
{
    rect.bottom = rect.top;
    dc.DrawText(text, &rect, format | DT_CALCRECT);
    return rect.Height();
}

// The title on one line, centred, in the largest height up to the font's own whose text fits
// the rectangle's width and height.
void DrawTextFitWidth(CDC& dc, const std::string& text, const RECT& rect, int points, int resolution)
{
    if (text.empty() || rect.IsEmpty())
        return;
    CFont font;
    MakePointFont(font, points, resolution);
    LOGFONTA lf = font.GetLogFont();
    // A negative lfHeight is the character height in pixels, so the search starts at the font's
    // own size and never above it.
    int height = std::max<LONG>(1, -lf.lfHeight);
    for (;;) {
        lf.lfHeight = -height;
        font.CreateFontIndirect(lf);
        CSelectFont select(dc, &font);
        RECT measured = rect;
        dc.DrawText(text, &measured, kLineFormat | DT_CALCRECT);
        const LONG w = measured.Width(), h = measured.Height();
        // Stops at the first height that fits, or at height 1 even if the text still does not fit.
        if ((w <= rect.Width() && h <= rect.Height()) || height == 1)
            break;
        // Widths grow with the height: jump close to the fitting height, then step by one.
        int next = height - 1;
        // Scales the height by the overflow ratio plus one: height 100, text 1500 wide in a
        // 1000-wide rectangle gives 100 * 1000 / 1500 + 1 = 67.
        if (w > rect.Width() && w > 0)
            next = std::min<int>(next, int(int64_t(height) * rect.Width() / w) + 1);
        if (h > rect.Height() && h > 0)
            next = std::min<int>(next, int(int64_t(height) * rect.Height() / h) + 1);
        // Each round lowers the height by at least 1, so the loop ends.
        height = std::max(1, std::min(next, height - 1));
    }
    // The loop's selection ended with its scope; the last font created, the fitting one, is
    // selected again to draw.
    CSelectFont select(dc, &font);
    RECT target = rect;
    dc.DrawText(text, &target, kLineFormat | DT_CENTER | DT_VCENTER);
}

// The area moved from picture pixels into the rectangle the picture is drawn in.
CAnoArea MapArea(const CAnoArea& area, SIZE picture, const RECT& fitted)
{
    const RECT& a = area.GetRect();
    // 64-bit products keep large pictures from overflowing: picture 4000 wide into a fit 400 wide
    // at left 100 maps x 1000 to 100 + 1000 * 400 / 4000 = 200.
    auto mapX = [&](LONG x) { return LONG(fitted.left + int64_t(x) * fitted.Width() / picture.cx); };
    auto mapY = [&](LONG y) { return LONG(fitted.top + int64_t(y) * fitted.Height() / picture.cy); };
    CAnoArea mapped = area;
    mapped.SetRect(RECT{mapX(a.left), mapY(a.top), mapX(a.right), mapY(a.bottom)});
    return mapped;
}

// B, G, R bytes to 0xFFRRGGBB words, four pixels from three 32-bit loads at a time.
void Bgr24ToRgb32(const uint8_t* in, uint32_t* out, int width)
{
    int x = 0;
    // Read lowest byte first, the 12 bytes give a = B0 G0 R0 B1, b = G1 R1 B2 G2, c = R2 B3 G3 R3;
    // the shifts reassemble each pixel as R in bits 16 to 23, G in 8 to 15, B in 0 to 7.
    for (; x + 4 <= width; x += 4, in += 12) {
        uint32_t a, b, c;
        std::memcpy(&a, in, 4);
        std::memcpy(&b, in + 4, 4);
        std::memcpy(&c, in + 8, 4);
        out[x] = 0xFF000000u | (a & 0xFFFFFFu);
        out[x + 1] = 0xFF000000u | (a >> 24) | ((b & 0xFFFFu) << 8);
        out[x + 2] = 0xFF000000u | (b >> 16) | ((c & 0xFFu) << 16);
        out[x + 3] = 0xFF000000u | (c >> 8);
    }
    // Pixels left over after whole groups of four go singly: width 10 converts 8 by words and 2
    // here.
    for (; x < width; ++x, in += 3)
        out[x] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
}

// A 32-bit image in memory of its own, in huge pages where the system gives them: a picture
// of 15 million pixels then costs a few dozen page faults instead of 15000.
QImage MakeLargeImage(int width, int height)
{
    // 2 MiB pages; below 8 MiB of pixels, about 2 million, an ordinary QImage is used.
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (bytes < 4 * kHuge)
        return QImage(width, height, QImage::Format_RGB32);
    struct Mapping {
        void* base;
        size_t size;
    };
    // One extra huge page lets the start be rounded up to a 2 MiB boundary with all the bytes
    // still inside the mapping.
    const size_t size = bytes + kHuge;
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return QImage(width, height, QImage::Format_RGB32);
    // Rounds the mapping's base up to the next multiple of kHuge.
    auto* start = reinterpret_cast<uchar*>((reinterpret_cast<uintptr_t>(base) + kHuge - 1) & ~(kHuge - 1));
    ::madvise(start, bytes, MADV_HUGEPAGE);
    // The cleanup function unmaps the whole original mapping, base and size, not the aligned
    // start, once the image buffer is released.
    auto* mapping = new Mapping{base, size};
    return QImage(start, width, height, qsizetype(width) * 4, QImage::Format_RGB32,
                  [](void* info) {
                      auto* m = static_cast<Mapping*>(info);
                      ::munmap(m->base, m->size);
                      delete m;
                  },
                  mapping);
}

// True only for a painter on a widget, which DrawPage uses to draw attachments without full
// quality in the on-screen preview.
bool DrawsOnWindow(const CDC& dc)
{
    const QPainter* painter = dc.GetPainter();
    return painter && painter->device() && painter->device()->devType() == QInternal::Widget;
}

} // namespace

COLORREF CAnoPrintPages::GetAreaColor(int index, bool multiColor)
{
    static constexpr COLORREF kColors[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF};
    // Negative indices, or a single-colour document, use the first colour; otherwise colours
    // repeat every six, so index 7 uses the second.
    if (!multiColor || index < 0)
        return kColors[0];
    return kColors[index % 6];
}

std::vector<int> CAnoPrintPages::MakePrintList(const std::vector<DWORD>& checks, size_t entryCount)
{
    std::vector<int> list;
    // A check list of the wrong length is ignored and every entry prints: checks {1, 0, 1} with 3
    // entries give {0, 2}, checks {} with 3 entries give {0, 1, 2}, and 0 entries give an empty
    // list.
    const bool matches = checks.size() == entryCount;
    for (size_t i = 0; i < entryCount; ++i) {
        if (!matches || checks[i] != 0)
            list.push_back(int(i));
    }
    return list;
}

CAnoPrintPages::CAnoPrintPages() = default;
CAnoPrintPages::~CAnoPrintPages() = default;

void CAnoPrintPages::SetDocument(const AnoPrintDocument& document)
{
    // A new document drops the cached picture image, pieces and blocks, so nothing from the
    // previous one is drawn.
    m_doc = document;
    m_pictureImage = QImage();
    m_pieces.clear();
    m_blocks.clear();
    m_pageCount = 1;
}

void CAnoPrintPages::EndPrinting()
{
    SetDocument(AnoPrintDocument{});
}

int CAnoPrintPages::BeginPrinting(CDC& dc, CAnoTextStyle& style)
{
    SIZE size{};
    POINT offset{};
    // Margins are the printer's printing offset plus 10/96 inch at its resolution: at 600 dpi that
    // adds 62 pixels.
    GetPrintableSize(&dc, &size, 0);
    GetPrintingOffset(&dc, &offset);
    const POINT margins{offset.x + dc.GetDeviceCaps(LOGPIXELSX) * 10 / 96,
                        offset.y + dc.GetDeviceCaps(LOGPIXELSY) * 10 / 96};
    return Paginate(dc, style, size, margins, dc.GetDeviceCaps(LOGPIXELSY));
}

int CAnoPrintPages::Paginate(CDC& dc, CAnoTextStyle& style, SIZE pageSize, POINT margins, int resolution)
{
    // A resolution of 0 or less falls back to 96, and the style's m_size records the value used.
    m_resolution = resolution > 0 ? resolution : 96;
    style.m_size = m_resolution;
    // Settings are copied so that drawing follows this pagination, not later edits of the style.
    m_columns = std::clamp(style.m_columns, 1, kMaxColumns);
    m_split = style.m_splitPage != 0;
    m_numbers = style.m_pageNumbers != 0;
    m_date = style.m_date != 0;
    m_markers = style.m_areaMarkers != 0;
    m_header = style.m_header;
    m_footer = style.m_footer;
    // The annotation texts' font at the page's resolution; a zero height would be the
    // platform's default size, not the smallest.
    m_textFont = style.m_logFont;
    m_textFont.lfHeight = style.GetFontHeight();
    if (m_textFont.lfHeight == 0)
        m_textFont.lfHeight = -1;
    // The date text is formatted once here, so every page shows the same time.
    m_dateText = FormatDateTime(SystemTimeToOleDate(GetCurrentSystemTime()), true, false);
    m_printList = MakePrintList(style.m_expanded, m_doc.entries ? m_doc.entries->size() : 0);
    m_pageSize = pageSize;

    // The page inside the margins; margins wider than the page give an empty rectangle rather than
    // an inverted one.
    m_page = RECT{margins.x, margins.y, pageSize.cx - margins.x, pageSize.cy - margins.y};
    m_page.right = std::max(m_page.right, m_page.left);
    m_page.bottom = std::max(m_page.bottom, m_page.top);

    // Layout selects fonts into the DC, and the saved state restores them afterwards.
    const int saved = dc.SaveDC();
    LayoutHeaderFooter(dc, m_page);
    LayoutAnnotations(dc);
    dc.RestoreDC(saved);
    // The page count also goes back to the style for the caller.
    style.m_pageCount = m_pageCount;
    return m_pageCount;
}

void CAnoPrintPages::LayoutHeaderFooter(CDC& dc, const RECT& page)
{
    m_dateRect = m_headerRect = m_footerRect = m_numberRect = RECT{};
    const int gap = Unit(10);

    LONG headerBottom = page.top;
    if (m_date) {
        CFont font;
        MakePointFont(font, kDatePoints, m_resolution);
        CSelectFont select(dc, &font);
        RECT r{page.left, page.top, page.right, page.top};
        // The date is measured on one line from the page's top-left corner and clipped to the
        // page's right edge.
        dc.DrawText(m_dateText, &r, kLineFormat | DT_CALCRECT);
        m_dateRect = RECT{page.left, page.top, std::min(r.right, page.right), r.bottom};
        headerBottom = std::max(headerBottom, m_dateRect.bottom);
    }
    if (!m_header.empty()) {
        // Centred on the page, kept clear of the date on both sides.
        const LONG side = m_date ? m_dateRect.Width() + gap : 0;
        RECT r{page.left + side, page.top, page.right - side, page.top};
        // When the date leaves no width between both sides, the header keeps the left clearance
        // and runs to the page's right edge: page 0..1000 with side 650 gives 650..1000; a date
        // wider than the page leaves a zero-width header.
        if (r.right <= r.left)
            r = RECT{page.left + side, page.top, std::max(page.right, page.left + side), page.top};
        CFont font;
        MakePointFont(font, kHeaderPoints, m_resolution);
        CSelectFont select(dc, &font);
        r.bottom = r.top + TextHeight(dc, m_header, r, kHeaderFormat);
        m_headerRect = r;
        headerBottom = std::max(headerBottom, r.bottom);
    }
    // The gap below is added only when a date or header was placed.
    if (headerBottom > page.top)
        headerBottom += gap;

    LONG footerTop = page.bottom;
    if (m_numbers) {
        CFont font;
        MakePointFont(font, kNumberPoints, m_resolution);
        CSelectFont select(dc, &font);
        // Number height comes from the sample "1/1" on one line, so it does not depend on the
        // actual numbers.
        const int h = TextHeight(dc, "1/1", page, kLineFormat);
        m_numberRect = RECT{page.left, page.bottom - h, page.right, page.bottom};
        footerTop = m_numberRect.top;
    }
    // The footer stands directly above the page numbers, or on the page's bottom edge without
    // them.
    if (!m_footer.empty()) {
        CFont font;
        MakePointFont(font, kHeaderPoints, m_resolution);
        CSelectFont select(dc, &font);
        const int h = TextHeight(dc, m_footer, page, kFooterFormat);
        m_footerRect = RECT{page.left, footerTop - h, page.right, footerTop};
        footerTop = m_footerRect.top;
    }
    if (footerTop < page.bottom)
        footerTop -= gap;

    // The body lies between header and footer, never with negative height.
    m_body = RECT{page.left, headerBottom, page.right, std::max(headerBottom, footerTop)};
    m_pictureCell = m_body;
    // The picture cell is the body's first half, left when landscape and top when portrait, the
    // same half PageCells leaves out on page 1.
    if (m_pageSize.cx > m_pageSize.cy)
        m_pictureCell.right = m_body.left + m_body.Width() / 2;
    else
        m_pictureCell.bottom = m_body.top + m_body.Height() / 2;
}

std::vector<RECT> CAnoPrintPages::PageCells(int page) const
{
    const RECT& b = m_body;
    const bool landscape = m_pageSize.cx > m_pageSize.cy;
    // The body is halved like the picture cell, and each half is cut into m_columns strips, side
    // by side when portrait and stacked when landscape. A 900-wide portrait half with 3 columns
    // gets lefts 0, 300 and 600. Page 1 offers n cells, every later page 2n.
    RECT halves[2] = {b, b};
    if (landscape) {
        halves[0].right = halves[1].left = b.left + b.Width() / 2;
    } else {
        halves[0].bottom = halves[1].top = b.top + b.Height() / 2;
    }
    const int n = m_columns;
    std::vector<RECT> cells;
    for (int h = page == 1 ? 1 : 0; h < 2; ++h) {
        const RECT& half = halves[h];
        for (int i = 0; i < n; ++i) {
            RECT cell = half;
            if (landscape) {
                cell.top = half.top + LONG(int64_t(half.Height()) * i / n);
                cell.bottom = half.top + LONG(int64_t(half.Height()) * (i + 1) / n);
            } else {
                cell.left = half.left + LONG(int64_t(half.Width()) * i / n);
                cell.right = half.left + LONG(int64_t(half.Width()) * (i + 1) / n);
            }
            cells.push_back(cell);
        }
    }
    return cells;
}

CAnoPrintPages::Block CAnoPrintPages::MeasureBlock(CDC& dc, const CAnoItem& item, int width) const
{
    Block block;
    block.width = width;
    // GetAnoItemParts places the attachment picture and the caption for this width at the given
    // resolution.
    const AnoItemParts parts = GetAnoItemParts(item, m_resolution, nullptr, RECT{0, 0, std::max(1, width), 0});
    block.picture = parts.picture;
    block.caption = POINT{parts.caption.left, parts.caption.top};

    // The caption's lines as the text layout breaks them; a word wider than the cell is broken
    // too, so nothing is cut off at the cell's edge.
    QString text = QString::fromStdString(item.GetCaptionText());
    // CRLF, lone CR and LF all become line separators, so the text layout breaks there and each
    // break counts once.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    CFont font;
    font.CreateFontIndirect(m_textFont);
    QTextLayout layout(text, font.ToQFont(), dc.GetPainter() ? dc.GetPainter()->device() : nullptr);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Every line gets the caption's width, at least 1.
        line.setLineWidth(std::max<LONG>(1, parts.caption.Width()));
        line.setPosition(QPointF(0, y));
        QString piece = text.mid(line.textStart(), line.textLength());
        // Trailing separators and spaces are left out of the drawn text; line positions stay as
        // laid out.
        while (!piece.isEmpty() && (piece.back() == QChar::LineSeparator || piece.back().isSpace()))
            piece.chop(1);
        block.lines.push_back(Block::Line{piece, y});
        // Line tops add up rounded-up heights, at least 1 each.
        y += std::max(1, int(std::ceil(line.height())));
    }
    layout.endLayout();
    // The block ends at the lower of the picture's bottom and the last caption line's bottom.
    block.height = std::max<int>(block.picture.bottom, block.caption.y + y);
    return block;
}

int CAnoPrintPages::CutHeight(const Block& block, int offset, int available) const
{
    // With caption y 20 and line tops 0, 40, 80, 120, absolute tops are 20, 60, 100, 140; offset 0
    // with 90 available cuts at 60, and the line at 100 starts the next piece. A line starting
    // exactly at the offset is not a cut point, so no cut is 0.
    const int end = offset + available;
    if (end >= block.height)
        return block.height - offset;
    // Cut above the last caption line that does not fit; where no line starts inside the
    // space, use it all, so every cell takes something and the pages always end.
    int cut = available;
    for (const Block::Line& line : block.lines) {
        const int top = block.caption.y + line.top;
        if (top > offset && top <= end)
            cut = top - offset;
    }
    return cut;
}

void CAnoPrintPages::LayoutAnnotations(CDC& dc)
{
    m_pieces.clear();
    // An empty print list or a document without entries leaves one page with the picture only.
    m_pageCount = 1;
    if (!m_doc.entries || m_printList.empty())
        return;
    // Every cell is padded on all sides by this amount before text is placed.
    const int pad = Unit(5);
    int page = 1;
    std::vector<RECT> cells = PageCells(page);
    auto inner = [&](size_t i) {
        RECT r = cells[i];
        r.Inflate(-pad, -pad);
        return r;
    };
    if (cells.empty() || inner(0).Height() < 1 || inner(0).Width() < 1)
        return; // no room for texts at all
    size_t cellIndex = 0;
    LONG y = inner(0).top;
    bool used = false;
    // Moves to the next cell, rolling over to the next page's cells when this page's run out; the
    // cell then starts unused at its top.
    auto nextCell = [&] {
        if (++cellIndex >= cells.size()) {
            cells = PageCells(++page);
            cellIndex = 0;
        }
        y = inner(cellIndex).top;
        used = false;
    };
    const bool hasPicture = m_doc.picture && m_doc.picture->IsValid();

    // Blocks are indexed by entry row; rows that do not print keep an empty block.
    m_blocks.assign(m_doc.entries->size(), Block{});
    for (size_t k = 0; k < m_printList.size(); ++k) {
        const int row = m_printList[k];
        const CAnoEntry& entry = (*m_doc.entries)[size_t(row)];
        const CAnoItem& item = entry.GetItem();
        if (m_split && used)
            nextCell(); // every annotation opens a cell with its own part of the picture
        RECT c = inner(cellIndex);
        RECT cutout{};
        // With a picture and a non-empty area, the cell's upper half less the pad shows the cutout
        // and the text starts at the middle.
        if (m_split && hasPicture && !item.GetArea().GetRect().IsEmpty()) {
            cutout = RECT{c.left, c.top, c.right, c.top + c.Height() / 2 - pad};
            y = c.top + c.Height() / 2;
        }
        const int level = std::clamp(entry.GetLevel(), 0, kMaxLevel);
        // Indent per outline level, levels clamped to 0..kMaxLevel; without splitting, Unit(26)
        // more leaves room for the colour square DrawPiece draws left of the text.
        const LONG indent = level * Unit(10) + (m_split ? 0 : Unit(26));
        const int width = std::max<LONG>(1, c.Width() - indent);
        Block& block = m_blocks[size_t(row)];
        // A block is measured when its stored width differs; after the assign above that is every
        // block's first use in this layout.
        if (block.width != width)
            block = MeasureBlock(dc, item, width);

        // Without splitting, a block that does not fit what remains moves to a fresh cell, unless
        // the cell is still unused; there it is cut instead.
        if (!m_split && used && y + block.height > c.bottom) {
            nextCell();
            c = inner(cellIndex);
        }
        int offset = 0;
        bool first = true;
        // Each round places what fits in the current cell and moves on until the whole block is
        // placed; a round with no room records a piece only when it is the first and carries a
        // cutout.
        for (;;) {
            const int available = std::max<LONG>(0, c.bottom - y);
            const int cut = available > 0 ? CutHeight(block, offset, available) : 0;
            if (cut > 0 || (first && !cutout.IsEmpty())) {
                Piece piece;
                piece.page = page;
                piece.cell = cells[cellIndex];
                piece.row = row;
                piece.colorIndex = int(k);
                piece.shown = RECT{c.left, y, c.right, y + cut};
                piece.offset = offset;
                piece.textLeft = c.left + indent;
                // Only the first piece of a block gets the colour square, and only without
                // splitting.
                piece.square = first && !m_split;
                piece.cutout = first ? cutout : RECT{};
                m_pieces.push_back(piece);
                // The page count is the highest page any piece lands on.
                m_pageCount = std::max(m_pageCount, page);
            }
            first = false;
            offset += cut;
            y += cut;
            used = true;
            if (offset >= block.height)
                break;
            nextCell();
            c = inner(cellIndex);
        }
        // Blocks are separated by a tenth of their height: 300 high leaves 30 below.
        y += block.height / 10;
    }
}

const QImage& CAnoPrintPages::PictureImage() const
{
    // Returns the cached image, or a null one when the document has no valid picture; a failed
    // conversion leaves it null and is tried again on the next call.
    if (!m_pictureImage.isNull() || !m_doc.picture || !m_doc.picture->IsValid())
        return m_pictureImage;
    const CImageBuffer* source = m_doc.picture;
    std::unique_ptr<CImageBuffer> converted;
    // Other pixel types go through a 24-bit copy; if that fails the image stays null.
    if (source->GetImageType() != kImageTypeBgr24) {
        converted = std::make_unique<CImageBuffer>(*source);
        if (!converted->ConvertToBitCount(24) || converted->GetImageType() != kImageTypeBgr24)
            return m_pictureImage;
        source = converted.get();
    }
    // 32-bit pixels: the PDF writer takes them as they are (other layouts it converts and
    // scans for transparency first).
    QImage image = MakeLargeImage(source->GetWidth(), source->GetHeight());
    if (image.isNull())
        return m_pictureImage;
    const int width = source->GetWidth(), height = source->GetHeight();
    uchar* const out = image.bits();
    const qsizetype outStride = image.bytesPerLine();
    if (source->GetBits()) {
        // Rows in memory: bands converted side by side (and their pages touched first there).
        const auto band = [&](int from, int to) {
            for (int y = from; y < to; ++y)
                Bgr24ToRgb32(source->GetRowPointer(y), reinterpret_cast<uint32_t*>(out + y * outStride), width);
        };
        // Under 1M pixels one thread; otherwise the hardware count clamped to 1..4. Height 1000
        // with 4 workers gives rows 0-250 on this thread and 250-500, 500-750, 750-1000 on the
        // others.
        const int workers = int64_t(width) * height < (1 << 20) ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        std::vector<std::thread> threads;
        for (int i = 1; i < workers; ++i)
            threads.emplace_back(band, height * i / workers, height * (i + 1) / workers);
        band(0, height / workers);
        for (std::thread& t : threads)
            t.join();
    } else {
        // Rows from a file, one at a time.
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = source->GetRowPointer(y);
            // A row that cannot be read abandons the conversion, leaving the cached image null.
            if (!in)
                return m_pictureImage;
            Bgr24ToRgb32(in, reinterpret_cast<uint32_t*>(out + y * outStride), width);
        }
    }
    m_pictureImage = std::move(image);
    return m_pictureImage;
}

void CAnoPrintPages::DrawPage(CDC& dc, int page) const
{
    // Out-of-range pages draw the nearest of 1..m_pageCount.
    page = std::clamp(page, 1, m_pageCount);
    const int saved = dc.SaveDC();
    // Transparent text on black is the default for header and footer; pieces set their own
    // colours, and all of it is restored at the end.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0x000000);
    DrawHeaderFooter(dc, page);
    if (page == 1)
        DrawPictureCell(dc);
    const bool fullQuality = !DrawsOnWindow(dc);
    for (const Piece& piece : m_pieces) {
        if (piece.page == page)
            DrawPiece(dc, piece, fullQuality);
    }
    dc.RestoreDC(saved);
}

void CAnoPrintPages::DrawHeaderFooter(CDC& dc, int page) const
{
    if (m_date) {
        CFont font;
        MakePointFont(font, kDatePoints, m_resolution);
        CSelectFont select(dc, &font);
        RECT r = m_dateRect;
        dc.DrawText(m_dateText, &r, kLineFormat);
    }
    if (!m_header.empty()) {
        CFont font;
        MakePointFont(font, kHeaderPoints, m_resolution);
        CSelectFont select(dc, &font);
        RECT r = m_headerRect;
        dc.DrawText(m_header, &r, kHeaderFormat);
    }
    if (!m_footer.empty()) {
        CFont font;
        MakePointFont(font, kHeaderPoints, m_resolution);
        CSelectFont select(dc, &font);
        RECT r = m_footerRect;
        dc.DrawText(m_footer, &r, kFooterFormat);
    }
    if (m_numbers) {
        CFont font;
        MakePointFont(font, kNumberPoints, m_resolution);
        CSelectFont select(dc, &font);
        char text[32];
        // The page as "current/total", for example "2/5", centred in the number rectangle.
        std::snprintf(text, sizeof text, "%d/%d", page, m_pageCount);
        RECT r = m_numberRect;
        dc.DrawText(text, &r, kLineFormat | DT_CENTER | DT_VCENTER);
    }
}

void CAnoPrintPages::DrawPictureCell(CDC& dc) const
{
    const RECT& cell = m_pictureCell;
    // The picture gets the cell's top three quarters, inset by Unit(10); the title gets the bottom
    // quarter.
    const LONG split = cell.top + cell.Height() * 3 / 4;
    RECT frame{cell.left, cell.top, cell.right, split};
    frame.Inflate(-Unit(10), -Unit(10));
    const QImage& image = PictureImage();
    if (!image.isNull() && !frame.IsEmpty()) {
        const SIZE size{image.width(), image.height()};
        const RECT fitted = StretchRectToFit(frame, RECT{0, 0, size.cx, size.cy}, 1);
        dc.DrawImage(fitted, image, image.rect());
        if (m_markers && m_doc.entries) {
            const int saved = dc.SaveDC();
            // Markers are clipped to the drawn picture.
            dc.IntersectClipRect(fitted);
            // The colour index is the position in the print list, the same value LayoutAnnotations
            // gives piece.colorIndex, so each square matches its marker.
            for (size_t k = 0; k < m_printList.size(); ++k) {
                const size_t row = size_t(m_printList[k]);
                if (row >= m_doc.entries->size())
                    continue;
                const CAnoArea& area = (*m_doc.entries)[row].GetItem().GetArea();
                // Areas without a shape or with an empty rectangle get no marker.
                if (area.GetShape() == kAnoShapeNone || area.GetRect().IsEmpty())
                    continue;
                DrawAnoArea(dc, MapArea(area, size, fitted), GetAreaColor(int(k), m_doc.multiColor), m_resolution);
            }
            dc.RestoreDC(saved);
        }
    }
    DrawTextFitWidth(dc, m_doc.title, RECT{cell.left, split, cell.right, cell.bottom}, kTitlePoints, m_resolution);
}

void CAnoPrintPages::DrawPiece(CDC& dc, const Piece& piece, bool fullQuality) const
{
    // Rows outside the entries or the measured blocks are skipped.
    if (!m_doc.entries || size_t(piece.row) >= m_doc.entries->size() || size_t(piece.row) >= m_blocks.size())
        return;
    const CAnoItem& item = (*m_doc.entries)[size_t(piece.row)].GetItem();
    const Block& block = m_blocks[size_t(piece.row)];
    // The cutout lies above the shown text, so it is drawn before clipping to the shown rectangle.
    if (!piece.cutout.IsEmpty())
        DrawCutout(dc, item.GetArea(), piece.cutout);
    if (piece.shown.IsEmpty())
        return;
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(piece.shown);
    if (piece.square) {
        const LONG side = Unit(16);
        // The square stands Unit(26) left of the text, Unit(16) on each side, at the piece's top.
        const LONG left = piece.textLeft - Unit(26);
        dc.FillSolidRect(RECT{left, piece.shown.top, left + side, piece.shown.top + side},
                         GetAreaColor(piece.colorIndex, m_doc.multiColor));
    }
    // The block's origin, above the cell for a continued block.
    const LONG x = piece.textLeft;
    const LONG y = piece.shown.top - piece.offset;
    const int end = piece.offset + piece.shown.Height();
    // The attachment is drawn when its vertical span overlaps this piece; the clip trims it, so a
    // picture across a cut shows partly in each piece.
    if (block.picture.bottom > piece.offset && block.picture.top < end) {
        RECT picture = block.picture;
        picture.Offset(x, y);
        DrawAnoAttachment(dc, item, picture, fullQuality ? kAnoDrawFullQuality : 0);
    }
    // Each line is drawn once, by the piece its top falls in.
    CFont font;
    font.CreateFontIndirect(m_textFont);
    CSelectFont select(dc, &font);
    dc.SetTextColor(item.GetColor());
    for (const Block::Line& line : block.lines) {
        const int top = block.caption.y + line.top;
        // Only lines whose top falls within this piece's span are drawn, so a line is never drawn
        // by two pieces.
        if (top >= piece.offset && top < end)
            dc.TextOut(x + block.caption.x, y + top, line.text.toStdString());
    }
    dc.RestoreDC(saved);
}

void CAnoPrintPages::DrawCutout(CDC& dc, const CAnoArea& area, const RECT& target) const
{
    const QImage& image = PictureImage();
    if (image.isNull() || target.IsEmpty())
        return;
    RECT bounds = area.GetRect();
    // The area's rectangle is normalised and limited to the picture; an area wholly outside it
    // draws nothing.
    bounds.Normalize();
    const RECT part = IntersectRects(bounds, RECT{0, 0, image.width(), image.height()});
    if (part.IsEmpty())
        return;
    QImage piece = image.copy(part.left, part.top, part.Width(), part.Height());
    // For shapes other than rectangles, the region is built in the copy's coordinates by moving
    // the shape by the copy's origin, and everything outside it is painted white.
    if (area.GetShape() != kAnoShapeRect && area.GetShape() != kAnoShapeNone) {
        // Outside the area's shape the picture is white.
        RECT shape = bounds;
        shape.Offset(-part.left, -part.top);
        CRgn region;
        if (CreateAnoAreaRegion(area, shape, region)) {
            QPainter painter(&piece);
            for (const QRect& r : QRegion(piece.rect()).subtracted(region.GetRegion()))
                painter.fillRect(r, Qt::white);
        }
    }
    // The cut-out picture is fitted into the target rectangle by StretchRectToFit.
    const RECT fitted = StretchRectToFit(target, RECT{0, 0, piece.width(), piece.height()}, 1);
    dc.DrawImage(fitted, piece, piece.rect());
}
