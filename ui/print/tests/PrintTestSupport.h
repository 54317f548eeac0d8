// What the print tests share: a view that prints through CAnoPrintPages as the annotation view
// does, documents made of coloured pictures and text annotations, a PDF printer, and poppler's
// tools to read the pages back.
#pragma once

#include "core/format/AnoEntry.h"
#include "media/image/ImageBuffer.h"
#include "platform/gui/Printing.h"
#include "platform/gui/View.h"
#include "ui/print/AnoPrintPages.h"
#include "ui/style/AnoTextStyle.h"

#include <QImage>
#include <functional>
#include <string>
#include <vector>

// Prints its document the way the annotation view does.
class PrintTestView : public CView {
public:
    CAnoTextStyle style;
    CAnoPrintPages pages;
    CImageBuffer picture;
    CAnoEntryArray entries;
    std::string title = "Title";
    bool multiColor = true;
    bool prepareFails = false;
    int currentPage = 1;
    int prepared = 0, begun = 0, ended = 0;
    // The last job's layout, kept when it ends, and its printer's offset and resolution.
    std::vector<CAnoPrintPages::Piece> lastPieces;
    RECT lastPictureCell{}, lastBody{};
    POINT printerOffset{};
    int printerDpi = 0;

    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override;
    void OnDraw(CDC* dc) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    AnoPrintDocument Document() const;
};

// A 24-bit picture whose every pixel has the colour the function gives (0x00RRGGBB).
void MakePicture(CImageBuffer& picture, int width, int height, const std::function<uint32_t(int x, int y)>& color);
// A text annotation at the level with the area (shape 0: none).
CAnoEntry TextEntry(const std::string& text, int level = 0, RECT area = {}, int shape = kAnoShapeNone);

// Printers writing a PDF at the resolution, A4 in the orientation; the factory is installed for
// the object's life.
class ScopedPdfPrinter {
public:
    ScopedPdfPrinter(const std::string& pdf, int dpi, bool landscape = false);
    ~ScopedPdfPrinter();
    int made = 0;

private:
    PrinterFactory m_previous;
};

int PdfPageCount(const std::string& pdf);
// The text of one page (0: all pages), as pdftotext reads it.
std::string PdfText(const std::string& pdf, int page = 0);
// The words of one page with their boxes in points.
struct PdfWord {
    std::string text;
    double xMin, yMin, xMax, yMax;
};
std::vector<PdfWord> PdfWords(const std::string& pdf, int page);
// Page size in points ("595.276 x 841.89 pts").
std::string PdfPageSize(const std::string& pdf);
// One page rendered by pdftoppm at the resolution.
QImage RenderPdfPage(const std::string& pdf, int page, int dpi);
// Pixels of the image inside the rectangle (image pixels) close to the colour.
int CountColor(const QImage& image, QRect area, QRgb color, int tolerance = 40);
// How often the text occurs in the string.
int Occurrences(const std::string& haystack, const std::string& needle);
