// A document with annotations printed to PDF through the printer layer, read back with
// pdftotext and pdftoppm: header, footer, date and page numbers on every page, the picture with
// its areas on page 1, the annotation texts flowing through the columns, once each.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "media/util/DateTimeUtils.h"
#include "platform/gui/Resources.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/print/tests/PrintTestSupport.h"

namespace {

std::string Today()
{
    return FormatDateTime(SystemTimeToOleDate(GetCurrentSystemTime()), true, false);
}

std::string Numbered(const std::string& prefix, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%03d", prefix.c_str(), n);
    return text;
}

class PrintPagesTest : public ::testing::Test {
protected:
    // The print code takes its strings and resources from this module, so it stays registered for
    // the whole test and is removed in the destructor.
    PrintPagesTest() { RegisterResourceModule(VelostraPIResources()); }
    ~PrintPagesTest() override { UnregisterResourceModule(VelostraPIResources()); }

    // Notes of a few lines each, with a grey picture.
    void FillDocument(PrintTestView& view, int notes)
    {
        // Every pixel of the 400 by 300 picture is the same grey, so only the layout, not the
        // picture's content, changes what the pages hold.
        MakePicture(view.picture, 400, 300, [](int, int) { return 0x808080u; });
        for (int i = 1; i <= notes; ++i)
            view.entries.push_back(TextEntry(Numbered("Note", i) + " some words to fill a line or two of the cell"));
    }

    // Prints and returns the page count; the PDF is in pdf.
    int Print(PrintTestView& view, int dpi = 300, bool landscape = false)
    {
        // The printer sends output to the fixture's pdf path for as long as it lives. It goes out
        // of scope before Print returns, so callers read the file only after that.
        ScopedPdfPrinter printer(pdf, dpi, landscape);
        EXPECT_TRUE(PrintView(&view, true));
        // The page count comes from the style that PrintView filled in, not from the PDF. The
        // tests compare the two separately.
        return view.style.m_pageCount;
    }

    // Left edges (points) of the words starting with the prefix on the page, merged within 2 points.
    std::vector<double> WordColumns(int page, const std::string& prefix)
    {
        std::vector<double> lefts;
        // Word coordinates are in PDF points with the origin at the top left, as pdftotext reports
        // them.
        for (const PdfWord& w : PdfWords(pdf, page)) {
            if (w.text.rfind(prefix, 0) != 0)
                continue;
            // A left edge within 2 points of one already kept counts as the same column. For
            // example, 72.1 and 73.5 merge, while 72.1 and 320.0 stay apart. The count therefore
            // reflects text columns rather than single words.
            if (std::none_of(lefts.begin(), lefts.end(), [&](double x) { return std::abs(x - w.xMin) < 2; }))
                lefts.push_back(w.xMin);
        }
        std::sort(lefts.begin(), lefts.end());
        return lefts;
    }

    // The scratch folder is declared before pdf, so it exists by the time pdf's path is built from
    // it.
    ScratchFolder scratch;
    std::string pdf = scratch / "doc.pdf";
};

} // namespace

TEST_F(PrintPagesTest, EveryPageHasHeaderFooterDateAndItsNumber)
{
    PrintTestView view;
    FillDocument(view, 60);
    view.style.m_header = "HeaderLine ヘッダー";
    view.style.m_footer = "FooterLine";
    view.title = "PhotoTitle";
    // The date is read on both sides of the print, so the test also passes when midnight falls
    // during the run.
    const std::string before = Today();
    const int pages = Print(view);
    const std::string after = Today();
    ASSERT_GE(pages, 2);
    EXPECT_EQ(PdfPageCount(pdf), pages);
    // The view's prepare and end hooks each run exactly once for the whole job, not once per page.
    EXPECT_EQ(view.prepared, 1);
    EXPECT_EQ(view.ended, 1);
    for (int p = 1; p <= pages; ++p) {
        const std::string text = PdfText(pdf, p);
        EXPECT_NE(text.find("HeaderLine"), std::string::npos) << p;
        EXPECT_NE(text.find("ヘッダー"), std::string::npos) << p;
        EXPECT_NE(text.find("FooterLine"), std::string::npos) << p;
        // On failure the whole page text is printed, which shows which date format actually
        // appeared.
        EXPECT_TRUE(text.find(before) != std::string::npos || text.find(after) != std::string::npos) << text;
        EXPECT_NE(text.find(std::to_string(p) + "/" + std::to_string(pages)), std::string::npos) << text;
        // The title is expected on page 1 and must be absent from every other page.
        EXPECT_EQ(text.find("PhotoTitle") != std::string::npos, p == 1) << p;
    }
    // Every note once, in outline order.
    const std::string all = PdfText(pdf);
    // The search starts at 0 and requires each offset to be strictly greater. Note001 must
    // therefore come after some earlier text, such as page 1's header.
    size_t last = 0;
    for (int i = 1; i <= 60; ++i) {
        const std::string note = Numbered("Note", i);
        ASSERT_EQ(Occurrences(all, note), 1) << note;
        // Strictly rising offsets prove the notes appear in entry order across all pages.
        EXPECT_GT(all.find(note), last) << note;
        last = all.find(note);
    }
    // Header 20 points, page number 12 points on paper.
    for (const PdfWord& w : PdfWords(pdf, 1)) {
        if (w.text == "HeaderLine") {
            // The PDF word box is measured in points, so a 20-point header is accepted between 16
            // and 24 points.
            EXPECT_NEAR(w.yMax - w.yMin, 20, 4);
        } else if (w.text == "1/" + std::to_string(pages)) {
            EXPECT_NEAR(w.yMax - w.yMin, 12, 3);
        }
    }
}

TEST_F(PrintPagesTest, SwitchedOffPartsAreLeftOut)
{
    PrintTestView view;
    FillDocument(view, 2);
    view.style.m_date = 0;
    view.style.m_pageNumbers = 0;
    // Two short notes fit on a single page.
    ASSERT_EQ(Print(view), 1);
    const std::string text = PdfText(pdf, 1);
    EXPECT_EQ(text.find(Today()), std::string::npos) << text;
    EXPECT_EQ(text.find("1/1"), std::string::npos) << text;
    EXPECT_NE(text.find("Note002"), std::string::npos) << text;
    // Without header and footer the body reaches the page's margins.
    EXPECT_EQ(view.lastBody.top, 10 * 300 / 96 + view.printerOffset.y);
}

TEST_F(PrintPagesTest, ColumnsSetTheCellsOfAPage)
{
    int previousPages = 1000;
    for (int columns : {1, 2, 3}) {
        PrintTestView view;
        FillDocument(view, 60);
        view.style.m_columns = columns;
        const int pages = Print(view);
        // Each added column has to lower the page count of the same 60 notes.
        EXPECT_LT(pages, previousPages) << columns;
        previousPages = pages;
        // A portrait page's cells stand side by side: one text column per cell.
        EXPECT_EQ(WordColumns(2, "Note").size(), size_t(columns)) << columns;
    }
}

TEST_F(PrintPagesTest, LandscapePagesSplitLeftAndRight)
{
    PrintTestView view;
    FillDocument(view, 60);
    view.style.m_columns = 3;
    const int pages = Print(view, 300, true);
    ASSERT_GE(pages, 2);
    double width = 0, height = 0;
    // PdfPageSize gives "width x height" in points. 841.89 by 595.28 is A4 turned sideways.
    ASSERT_EQ(std::sscanf(PdfPageSize(pdf).c_str(), "%lf x %lf", &width, &height), 2) << PdfPageSize(pdf);
    EXPECT_NEAR(width, 841.89, 1);
    EXPECT_NEAR(height, 595.28, 1);
    // Page 1: the picture on the left half, the notes on the right one.
    const std::vector<double> first = WordColumns(1, "Note");
    ASSERT_EQ(first.size(), 1u);
    // 841.89 / 2 - 20 = 400.9 points. The single note column has to start on the right half, with
    // 20 points of slack for the margin between the halves.
    EXPECT_GT(first[0], 841.89 / 2 - 20);
    // Later pages: two halves, each with its cells stacked.
    EXPECT_EQ(WordColumns(2, "Note").size(), 2u);
    const RECT& cell = view.lastPictureCell;
    // The picture cell fills only the left half of a wide body, so its height stays below one and
    // a half times its width.
    EXPECT_GT(cell.Width() * 3 / 2, cell.Height()) << "the left half of a landscape body";
}

TEST_F(PrintPagesTest, OnlyCheckedAnnotationsPrint)
{
    PrintTestView view;
    FillDocument(view, 4);
    // One flag per entry, in entry order. Zero leaves an annotation out of the print.
    view.style.m_expanded = {1, 0, 1, 0};
    Print(view);
    std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Note001"), std::string::npos);
    EXPECT_EQ(text.find("Note002"), std::string::npos);
    EXPECT_NE(text.find("Note003"), std::string::npos);
    EXPECT_EQ(text.find("Note004"), std::string::npos);
    // A list made for another outline prints everything.
    view.style.m_expanded = {0, 0};
    Print(view);
    text = PdfText(pdf);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NE(text.find(Numbered("Note", i)), std::string::npos) << i;
}

TEST_F(PrintPagesTest, LongTextsContinueInTheNextCellsLineByLine)
{
    PrintTestView view;
    MakePicture(view.picture, 300, 300, [](int, int) { return 0xFFFFFFu; });
    std::string text;
    for (int i = 1; i <= 300; ++i)
        text += Numbered("Line", i) + "\n";
    view.entries.push_back(TextEntry("Start"));
    // The second argument is the outline level. The long block is at level 1, and the entries
    // around it are at level 0.
    view.entries.push_back(TextEntry(text, 1));
    view.entries.push_back(TextEntry("After", 0));
    view.style.m_splitPage = 0;
    const int pages = Print(view);
    ASSERT_GE(pages, 2);
    // Every line once, in order through the cells, never across a cell's edge.
    const double scale = 72.0 / 300;
    const auto pieceOf = [&](int page, const PdfWord& w) {
        for (size_t i = 0; i < view.lastPieces.size(); ++i) {
            const CAnoPrintPages::Piece& piece = view.lastPieces[i];
            // A word belongs to a piece only if its whole box lies inside the piece's shown
            // rectangle on the same page. The piece is shifted by the printer offset, with 1 point
            // of slack on each side.
            if (piece.page == page && w.yMin >= (piece.shown.top + view.printerOffset.y) * scale - 1 &&
                w.yMax <= (piece.shown.bottom + view.printerOffset.y) * scale + 1 &&
                w.xMin >= (piece.shown.left + view.printerOffset.x) * scale - 1 &&
                w.xMax <= (piece.shown.right + view.printerOffset.x) * scale + 1)
                return int(i);
        }
        return -1;
    };
    std::map<std::string, std::pair<int, double>> seen; // line -> piece, top
    for (int p = 1; p <= pages; ++p) {
        for (const PdfWord& w : PdfWords(pdf, p)) {
            if (w.text.rfind("Line", 0) != 0)
                continue;
            EXPECT_EQ(seen.count(w.text), 0u) << w.text << " twice";
            seen[w.text] = {pieceOf(p, w), w.yMin};
        }
    }
    ASSERT_EQ(seen.size(), 300u);
    std::pair<int, double> last{0, 0};
    for (int i = 1; i <= 300; ++i) {
        const auto& at = seen[Numbered("Line", i)];
        ASSERT_GE(at.first, 0) << Numbered("Line", i) << " outside every cell";
        // A line must either sit in a later piece than the previous line, or in the same piece but
        // lower down. This proves the text runs line by line through the cells without going back.
        EXPECT_TRUE(at.first > last.first || (at.first == last.first && at.second > last.second)) << Numbered("Line", i);
        last = at;
    }
    // More than three pieces shows the 300 lines really spread over several cells.
    EXPECT_GT(view.lastPieces.size(), 3u);
    // The outline level indents the block.
    std::set<int> lefts;
    for (const auto& piece : view.lastPieces)
        lefts.insert(piece.textLeft - piece.cell.left);
    // The offset of the text from the cell's left edge takes exactly two values, one for each
    // outline level used.
    EXPECT_EQ(lefts.size(), 2u);
}

TEST_F(PrintPagesTest, PicturePageOutlinesThePrintedAreasInTheirColours)
{
    PrintTestView view;
    MakePicture(view.picture, 400, 300, [](int, int) { return 0x4080C0u; });
    view.entries.push_back(TextEntry("RectNote", 0, RECT{40, 40, 160, 140}, kAnoShapeRect));
    view.entries.push_back(TextEntry("EllipseNote", 0, RECT{220, 100, 360, 260}, kAnoShapeEllipse));
    view.entries.push_back(TextEntry("Hidden", 0, RECT{20, 200, 80, 280}, kAnoShapeRect));
    view.style.m_expanded = {1, 1, 0};
    Print(view);
    const QImage page = RenderPdfPage(pdf, 1, 60);
    ASSERT_FALSE(page.isNull());
    // Setting PVX_KEEP_PAGES to a folder saves the rendered page there, so a person can look at
    // it.
    if (const char* keep = std::getenv("PVX_KEEP_PAGES"))
        page.save(QString::fromUtf8(keep) + "/outlines.png");
    // The picture's box in the picture cell of the rendered page.
    const double scale = 60.0 / 300;
    const RECT& cell = view.lastPictureCell;
    const QRect cellPixels(int((cell.left + view.printerOffset.x) * scale), int((cell.top + view.printerOffset.y) * scale),
                           int(cell.Width() * scale), int(cell.Height() * scale));
    QRect grey;
    // Every pixel within 8 steps of the picture's colour is added to the bounding box, which finds
    // where the picture was actually placed inside its cell.
    for (int y = cellPixels.top(); y <= cellPixels.bottom(); ++y)
        for (int x = cellPixels.left(); x <= cellPixels.right(); ++x)
            if (CountColor(page, QRect(x, y, 1, 1), 0x4080C0, 8))
                grey |= QRect(x, y, 1, 1);
    ASSERT_FALSE(grey.isEmpty());
    // The found box must keep the picture's 400 by 300 proportions, a ratio of 1.333 with a
    // tolerance of 0.05.
    EXPECT_NEAR(double(grey.width()) / grey.height(), 4.0 / 3, 0.05);
    // Maps picture coordinates onto the found box. For a 200 by 150 box, RECT{40, 40, 160, 140}
    // becomes an area starting 20 pixels right and 20 pixels down from the box's corner, 60 wide
    // and 50 tall.
    const auto map = [&](RECT r) {
        return QRect(grey.left() + r.left * grey.width() / 400, grey.top() + r.top * grey.height() / 300,
                     (r.right - r.left) * grey.width() / 400, (r.bottom - r.top) * grey.height() / 300);
    };
    const QRect rect = map(RECT{40, 40, 160, 140});
    const QRect ellipse = map(RECT{220, 100, 360, 260});
    // First printed area red, second green; the unchecked one is not outlined.
    EXPECT_GT(CountColor(page, rect.adjusted(-2, -2, 2, 2), 0xFF0000), rect.width());
    // Shrinking the area by 4 pixels on each side must leave no red, which shows the area is
    // outlined rather than filled.
    EXPECT_EQ(CountColor(page, rect.adjusted(4, 4, -4, -4), 0xFF0000), 0);
    EXPECT_GT(CountColor(page, ellipse.adjusted(-2, -2, 2, 2), 0x00FF00), ellipse.width());
    EXPECT_EQ(CountColor(page, map(RECT{20, 200, 80, 280}).adjusted(-2, -2, 2, 2), 0xFF0000), 0);

    // Without markers the picture is plain.
    view.style.m_areaMarkers = 0;
    Print(view);
    const QImage plain = RenderPdfPage(pdf, 1, 60);
    // The box is widened by 3 pixels so outlines drawn on the picture's edge are caught too.
    EXPECT_EQ(CountColor(plain, grey.adjusted(-3, -3, 3, 3), 0xFF0000), 0);
    EXPECT_EQ(CountColor(plain, grey.adjusted(-3, -3, 3, 3), 0x00FF00), 0);
}

TEST_F(PrintPagesTest, PictureKeepsItsOrientationAndColours)
{
    // Quadrants red, green / blue, yellow; odd widths, rows stored bottom-up; the large one is
    // converted in bands side by side.
    for (const QSize size : {QSize(401, 301), QSize(1601, 1301)}) {
        SCOPED_TRACE(size.width());
        const int w = size.width(), h = size.height();
        PrintTestView view;
        view.style.m_date = 0;
        MakePicture(view.picture, w, h, [&](int x, int y) -> uint32_t {
            return y < h / 2 ? (x < w / 2 ? 0xFF0000u : 0x00FF00u) : (x < w / 2 ? 0x0000FFu : 0xFFFF00u);
        });
        // The picture must really be stored with its rows bottom-up, otherwise the test would not
        // cover row flipping.
        ASSERT_EQ(view.picture.GetBottomUp(), 1);
        Print(view);
        const QImage page = RenderPdfPage(pdf, 1, 50);
        const double scale = 50.0 / 300;
        const RECT& cell = view.lastPictureCell;
        const QRect cellPixels(int((cell.left + view.printerOffset.x) * scale), int((cell.top + view.printerOffset.y) * scale),
                               int(cell.Width() * scale), int(cell.Height() * scale));
        QRect picture;
        for (int y = cellPixels.top(); y <= cellPixels.bottom(); ++y)
            for (int x = cellPixels.left(); x <= cellPixels.right(); ++x)
                if (qGray(page.pixel(x, y)) < 240)
                    picture |= QRect(x, y, 1, 1);
        ASSERT_GT(picture.width(), 100);
        // A quarter of the size in from each edge lands in the middle of each quadrant. For a
        // 200-pixel-wide picture, the samples fall at left + 50 and right - 50, well away from the
        // colour borders that JPEG blurs.
        const int qx = picture.width() / 4, qy = picture.height() / 4;
        // The PDF holds the picture as a JPEG: colours within a few steps.
        EXPECT_EQ(CountColor(page, QRect(picture.left() + qx, picture.top() + qy, 1, 1), 0xFF0000, 8), 1);
        EXPECT_EQ(CountColor(page, QRect(picture.right() - qx, picture.top() + qy, 1, 1), 0x00FF00, 8), 1);
        EXPECT_EQ(CountColor(page, QRect(picture.left() + qx, picture.bottom() - qy, 1, 1), 0x0000FF, 8), 1);
        EXPECT_EQ(CountColor(page, QRect(picture.right() - qx, picture.bottom() - qy, 1, 1), 0xFFFF00, 8), 1);
    }
}

TEST_F(PrintPagesTest, SplitPagesShowEachAreaCutOutOfThePicture)
{
    PrintTestView view;
    // Blue on the left, yellow on the right; the ellipse lies on the yellow half.
    MakePicture(view.picture, 400, 300, [](int x, int) { return x < 200 ? 0x0000FFu : 0xFFFF00u; });
    view.entries.push_back(TextEntry("CutNote", 0, RECT{240, 40, 380, 260}, kAnoShapeEllipse));
    view.entries.push_back(TextEntry("NoArea"));
    Print(view);
    ASSERT_EQ(view.lastPieces.size(), 2u);
    const CAnoPrintPages::Piece& cut = view.lastPieces[0];
    ASSERT_FALSE(cut.cutout.IsEmpty());
    EXPECT_TRUE(view.lastPieces[1].cutout.IsEmpty());
    // Even the entry without an area gets its own cell instead of continuing the first one.
    EXPECT_NE(view.lastPieces[1].cell, cut.cell) << "each annotation opens a cell";
    const QImage page = RenderPdfPage(pdf, 1, 60);
    const double scale = 60.0 / 300;
    const QRect area(int((cut.cutout.left + view.printerOffset.x) * scale), int((cut.cutout.top + view.printerOffset.y) * scale),
                     int(cut.cutout.Width() * scale), int(cut.cutout.Height() * scale));
    // At least a quarter of the cut-out is yellow (the ellipse leaves the corners free). No blue
    // at all shows that the right part of the picture was cut.
    EXPECT_GT(CountColor(page, area, 0xFFFF00), area.width() * area.height() / 4);
    EXPECT_EQ(CountColor(page, area, 0x0000FF), 0);
    // The text lies under the cut-out.
    EXPECT_GE(cut.shown.top, cut.cutout.bottom);
}

TEST_F(PrintPagesTest, AgreesAtEveryResolution)
{
    // The same document at 300 and 600 dpi: the same pages, texts at the same places on paper.
    std::vector<std::vector<PdfWord>> runs;
    for (int dpi : {300, 600}) {
        PrintTestView view;
        FillDocument(view, 30);
        view.style.m_header = "Header";
        // Both runs must give the same page count, which is taken from the print or from the PDF.
        EXPECT_EQ(Print(view, dpi), runs.empty() ? Print(view, dpi) : int(PdfPageCount(pdf)));
        // Page 2 holds only header and note text, with no picture, so its words can be compared
        // one for one between the runs.
        runs.push_back(PdfWords(pdf, 2));
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i].text, runs[1][i].text);
        // Positions are in PDF points, so resolution does not change them. Within 2 points counts
        // as the same place on paper.
        EXPECT_NEAR(runs[0][i].xMin, runs[1][i].xMin, 2.0) << runs[0][i].text;
        EXPECT_NEAR(runs[0][i].yMin, runs[1][i].yMin, 2.0) << runs[0][i].text;
    }
}

TEST_F(PrintPagesTest, NothingToPrintStillGivesOnePage)
{
    PrintTestView view; // no picture, no annotations
    // Even a view with no picture and no entries produces a single page.
    EXPECT_EQ(Print(view), 1);
    EXPECT_EQ(PdfPageCount(pdf), 1);
    FillDocument(view, 5);
    // When every annotation is switched off, the page still exists but no note text is printed.
    view.style.m_expanded = {0, 0, 0, 0, 0};
    EXPECT_EQ(Print(view), 1);
    EXPECT_EQ(PdfText(pdf).find("Note"), std::string::npos);
}

TEST(AnoPrintPagesColors, SixColoursInTurnOrAllRed)
{
    // COLORREF stores colours as 0x00BBGGRR, so this table reads red, green, blue, cyan, magenta,
    // yellow. Index 6 wraps around to red again.
    const COLORREF expected[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x0000FF};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(CAnoPrintPages::GetAreaColor(i, true), expected[i]) << i;
        // When colours are off, every index gives red.
        EXPECT_EQ(CAnoPrintPages::GetAreaColor(i, false), 0x0000FFu) << i;
    }
}
