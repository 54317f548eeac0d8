/*
 * Carries out the print-test helpers declared in the header. PrintTestView passes each print
 * callback on to its CAnoPrintPages member and counts how often each phase runs. OnBeginPrinting
 * lays out the job, OnPrepareDC records the page that the next OnDraw renders, and OnEndPrinting
 * copies the finished layout before the pages object is reset. The free functions build pictures
 * and text entries, install a PDF printer factory for the lifetime of a scope, and read the
 * written PDF back with command-line tools.
 */
#include "ui/print/tests/PrintTestSupport.h"

#include "platform/system/testsupport/RunCommand.h"

#include <QPageLayout>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

bool PrintTestView::OnPreparePrinting(CPrintInfo* info)
{
    (void)info;
    // The call is counted even when prepareFails makes it return false, so a test can compare this
    // count with begun and ended.
    ++prepared;
    return !prepareFails;
}

void PrintTestView::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    ++begun;
    // The physical offset and the vertical logical pixels per inch are kept so tests can relate
    // layout coordinates to positions on the page.
    printerOffset = POINT{dc->GetDeviceCaps(PHYSICALOFFSETX), dc->GetDeviceCaps(PHYSICALOFFSETY)};
    printerDpi = dc->GetDeviceCaps(LOGPIXELSY);
    pages.SetDocument(Document());
    // The number that BeginPrinting returns for this style becomes the job's last page.
    info->SetMaxPage(UINT(pages.BeginPrinting(*dc, style)));
}

void PrintTestView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    (void)dc;
    // The page number is taken only when there is print info; a null info leaves the previous
    // currentPage in place.
    if (info)
        currentPage = int(info->m_nCurPage);
}

void PrintTestView::OnDraw(CDC* dc)
{
    // Screen drawing paints nothing; only a printing context draws the page chosen in OnPrepareDC.
    if (dc->IsPrinting())
        pages.DrawPage(*dc, currentPage);
}

void PrintTestView::OnEndPrinting(CDC* dc, CPrintInfo* info)
{
    (void)dc;
    (void)info;
    ++ended;
    // The layout is copied before EndPrinting, so tests can still inspect it once the job is over.
    lastPieces = pages.GetPieces();
    lastPictureCell = pages.GetPictureCell();
    lastBody = pages.GetBody();
    pages.EndPrinting();
}

AnoPrintDocument PrintTestView::Document() const
{
    // The document holds pointers to the view's own picture and entries, so it stays valid only
    // while the view exists.
    return AnoPrintDocument{&picture, &entries, title, multiColor};
}

void MakePicture(CImageBuffer& picture, int width, int height, const std::function<uint32_t(int, int)>& color)
{
    picture.Create(kStorageHeap, SIZE{width, height}, kImageTypeBgr24);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture.GetRowPointer(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = color(x, y);
            // The colour is 0x00RRGGBB and bytes are stored in B, G, R order; for example
            // 0x00FF8000 gives the bytes 00, 80, FF.
            row[3 * x] = uint8_t(c);
            row[3 * x + 1] = uint8_t(c >> 8);
            row[3 * x + 2] = uint8_t(c >> 16);
        }
    }
}

CAnoEntry TextEntry(const std::string& text, int level, RECT area, int shape)
{
    SYSTEMTIME time{};
    time.wYear = 2024;
    time.wMonth = 5;
    time.wDay = 6;
    time.wHour = 7;
    time.wMinute = 8;
    CAnoItem item(kAnoKindText, "tester", time, CAnoArea(area, shape));
    item.SetTextAnnotation(text);
    return CAnoEntry(level, item);
}

ScopedPdfPrinter::ScopedPdfPrinter(const std::string& pdf, int dpi, bool landscape)
{
    // The lambda captures this, so made counts the printers it creates, and the destructor must
    // put the previous factory back before the object is gone; the bool argument is ignored.
    m_previous = SetPrinterFactory([this, pdf, dpi, landscape](bool) {
        ++made;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf));
        printer->setResolution(dpi);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        return printer;
    });
}

ScopedPdfPrinter::~ScopedPdfPrinter()
{
    SetPrinterFactory(m_previous);
}

int PdfPageCount(const std::string& pdf)
{
    const std::string info = RunCommand({"pdfinfo", pdf}, ErrorOutput::Discarded).output;
    const size_t at = info.find("Pages:");
    // atoi skips the spaces after "Pages:" (6 characters), so "Pages:   3" gives 3; -1 means no
    // such line was printed.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string PdfPageSize(const std::string& pdf)
{
    const std::string info = RunCommand({"pdfinfo", pdf}, ErrorOutput::Discarded).output;
    const size_t at = info.find("Page size:");
    if (at == std::string::npos)
        return {};
    const size_t end = info.find(" pts", at);
    // The 10 characters of "Page size:" are skipped and " pts" is kept, so "Page size: 595.276 x
    // 841.89 pts (A4)" becomes "595.276 x 841.89 pts" once the leading spaces are removed.
    std::string size = info.substr(at + 10, end == std::string::npos ? std::string::npos : end + 4 - at - 10);
    size.erase(0, size.find_first_not_of(' '));
    return size;
}

std::string PdfText(const std::string& pdf, int page)
{
    std::vector<std::string> pdftotext{"pdftotext", "-enc", "UTF-8"};
    // A page of 0 or less leaves out -f/-l, which gives all pages; "-" sends the text to standard
    // output.
    if (page > 0)
        pdftotext.insert(pdftotext.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    pdftotext.insert(pdftotext.end(), {pdf, "-"});
    return RunCommand(pdftotext, ErrorOutput::Discarded).output;
}

std::vector<PdfWord> PdfWords(const std::string& pdf, int page)
{
    const std::string p = std::to_string(page);
    const std::string html =
        RunCommand({"pdftotext", "-enc", "UTF-8", "-bbox", "-f", p, "-l", p, pdf, "-"}, ErrorOutput::Discarded).output;
    std::vector<PdfWord> words;
    // Each word tag is read only if its attributes appear in the order xMin, yMin, xMax, yMax;
    // tags that do not match are skipped, and the text is taken raw, without entity decoding.
    for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        PdfWord w{};
        const size_t open = html.find('>', at), close = html.find("</word>", at);
        if (open == std::string::npos || close == std::string::npos ||
            std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.xMin, &w.yMin,
                        &w.xMax, &w.yMax) != 4)
            continue;
        w.text = html.substr(open + 1, close - open - 1);
        words.push_back(w);
    }
    return words;
}

QImage RenderPdfPage(const std::string& pdf, int page, int dpi)
{
    // With -singlefile, pdftoppm writes base.png next to the PDF; that file is deleted as soon as
    // it has been loaded.
    const std::string base = pdf + ".page" + std::to_string(page);
    const std::string p = std::to_string(page);
    RunCommand({"pdftoppm", "-png", "-singlefile", "-r", std::to_string(dpi), "-f", p, "-l", p, pdf, base},
               ErrorOutput::Discarded);
    QImage image(QString::fromStdString(base + ".png"));
    std::filesystem::remove(base + ".png");
    return image.convertToFormat(QImage::Format_RGB32);
}

int CountColor(const QImage& image, QRect area, QRgb color, int tolerance)
{
    // The area is clipped to the image, and its right and bottom edges are inclusive; each channel
    // must be within tolerance, so with tolerance 40, (220,30,10) matches red.
    area = area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(color)) <= tolerance && std::abs(qGreen(p) - qGreen(color)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(color)) <= tolerance)
                ++count;
        }
    }
    return count;
}

int Occurrences(const std::string& haystack, const std::string& needle)
{
    int n = 0;
    // The search resumes after each match, so matches do not overlap: "aaaa" contains "aa" twice.
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size()))
        ++n;
    return n;
}
