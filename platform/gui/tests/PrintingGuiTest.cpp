// A view printed to PDF through the printer service, read back with poppler's tools; a view
// painting Japanese text on screen.
#include "platform/gui/FileDialog.h"
#include "platform/gui/Printing.h"
#include "platform/gui/View.h"
#include "platform/system/testsupport/RunCommand.h"

#include <QBuffer>
#include <QImage>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// A view whose printing and screen painting are both checked below: it counts OnPrint calls and
// keeps the device's vertical resolution so the tests can compare them with what the printer was
// given.
class PageView : public CView {
public:
    int pagesPrinted = 0;
    int dpiSeen = 0;
    bool OnPreparePrinting(CPrintInfo* info) override
    {
        // Two pages, so the print loop calls OnPrint for pages 1 and 2; the test checks this count
        // against pagesPrinted, the PDF text and pdfinfo's page count.
        info->SetMaxPage(2);
        return true;
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        ++pagesPrinted;
        dpiSeen = dc->GetDeviceCaps(LOGPIXELSY);
        // A 12-point font sized from the device's resolution, as the page routines do.
        CFont font;
        // Scales 12 points to device units: at the 600 dpi set by the test's printer, -12 * 600 /
        // 72 = -100.
        font.CreateFont(-12 * dpiSeen / 72, FW_NORMAL, "ＭＳ ゴシック");
        // The previous font is kept and selected back before `font` goes out of scope at the end
        // of OnPrint.
        CFont* old = dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        const std::string text = "注釈ページ " + std::to_string(info->m_nCurPage);
        // Places the page label at a tenth of the drawing rectangle's width and height, so it
        // lands inside the page at any resolution.
        dc->TextOut(info->m_rectDraw.right / 10, info->m_rectDraw.bottom / 10, text);
        dc->SelectObject(old);
    }
    void OnDraw(CDC* dc) override
    {
        CFont font;
        // A fixed -20 with no resolution scaling, because the screen test below draws in screen
        // pixels.
        font.CreateFont(-20, FW_NORMAL, "ＭＳ ゴシック");
        dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(2, 2, "画像");
    }
};

// Returns the number after "Pages:" in pdfinfo's output (atoi skips the padding spaces, so "Pages:
// 2" gives 2), or -1 when that label is absent.
int PdfPages(const std::string& pdf)
{
    const std::string info = RunCommand({"pdfinfo", pdf}).output;
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so each test gets its own folder; the
        // destructor removes it with everything written inside.
        std::string pattern = std::filesystem::temp_directory_path().string() + "/pvx-print-XXXXXX";
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(Printing, PagesPrintedToPdfReadBackWithTheirText)
{
    TempDir dir;
    const std::string pdf = dir.path + "/out.pdf";
    // The lambda captures `pdf` by reference, so every printer the view asks for writes to this
    // test's file; the factory that was installed before is put back below for the other tests.
    auto previous = SetPrinterFactory([&](bool) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf));
        // This resolution is what OnPrint reads back through LOGPIXELSY, hence the expectation of
        // 600.
        printer->setResolution(600);
        return printer;
    });
    PageView view;
    ASSERT_TRUE(view.OnFilePrint(true));
    SetPrinterFactory(previous);
    EXPECT_EQ(view.pagesPrinted, 2);
    EXPECT_EQ(view.dpiSeen, 600);

    const std::string text = RunCommand({"pdftotext", "-enc", "UTF-8", pdf, "-"}).output;
    EXPECT_NE(text.find("注釈ページ 1"), std::string::npos) << text;
    EXPECT_NE(text.find("注釈ページ 2"), std::string::npos) << text;
    EXPECT_EQ(PdfPages(pdf), 2);
    // The glyphs are 12 points high on paper, whatever the device resolution.
    const std::string bbox = RunCommand({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, "-"}).output;
    const size_t word = bbox.find("yMin=\"");
    ASSERT_NE(word, std::string::npos) << bbox;
    double yMin = 0, yMax = 0;
    double xMax = 0;
    // The format starts at yMin, so the fields that follow are xMax and then yMax; xMax is parsed
    // only to step past it.
    std::sscanf(bbox.c_str() + word, "yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &yMin, &xMax, &yMax);
    EXPECT_NEAR(yMax - yMin, 12.0, 3.0) << bbox.substr(word, 120);
}

TEST(Printing, SavedPageIsAOnePagePdf)
{
    TempDir dir;
    const std::string pdf = dir.path + "/page.pdf";
    {
        // 960 x 480 pixels at 96 dpi is 10 x 5 inches, which pdfinfo reports as 720 x 360 points;
        // the inner block closes the page before the PDF is read.
        CMetaFileDC page(pdf, SIZE{960, 480}, 96);
        EXPECT_TRUE(page.IsMetaFile());
        page.TextOut(10, 10, "プリント画面");
        EXPECT_TRUE(page.Close());
    }
    // pdftotext may put a space where the script changes; the words are what count.
    std::string text = RunCommand({"pdftotext", "-enc", "UTF-8", pdf, "-"}).output;
    std::erase(text, ' ');
    EXPECT_NE(text.find("プリント画面"), std::string::npos) << text;
    EXPECT_EQ(PdfPages(pdf), 1);
    const std::string info = RunCommand({"pdfinfo", pdf}).output;
    EXPECT_NE(info.find("720 x 360 pts"), std::string::npos) << info; // 10 x 5 inches
}

TEST(Printing, InformationContextAnswersAsThePrinterWithoutAJob)
{
    TempDir dir;
    const std::string pdf = dir.path + "/job.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A5));
    const int caps[] = {LOGPIXELSX, LOGPIXELSY, HORZRES, VERTRES, PHYSICALWIDTH, PHYSICALHEIGHT, PHYSICALOFFSETX,
                        PHYSICALOFFSETY, HORZSIZE, VERTSIZE};
    std::vector<int> answers;
    // Both measurements start from the same 2000-wide, zero-high rectangle, so DT_CALCRECT's
    // results from the information context and from the print context can be compared directly.
    RECT measuredIc{0, 0, 2000, 0};
    {
        CPrinterIC ic(printer);
        EXPECT_TRUE(ic.IsPrinting());
        for (int cap : caps)
            answers.push_back(ic.GetDeviceCaps(cap));
        CFont font;
        font.CreateFont(-100, FW_NORMAL, "ＭＳ ゴシック");
        ic.SelectObject(&font);
        ic.DrawText("測る text", &measuredIc, DT_CALCRECT | DT_SINGLELINE);
    }
    // The information context was destroyed at the end of the block above; the output file must
    // still not exist.
    EXPECT_FALSE(std::filesystem::exists(pdf)) << "no print job was started";
    CPrintDC dc(&printer);
    for (size_t i = 0; i < std::size(caps); ++i)
        EXPECT_EQ(answers[i], dc.GetDeviceCaps(caps[i])) << caps[i];
    // answers[0] is LOGPIXELSX, which must equal the 600 dpi set on the printer.
    EXPECT_EQ(answers[0], 600);
    CFont font;
    font.CreateFont(-100, FW_NORMAL, "ＭＳ ゴシック");
    dc.SelectObject(&font);
    RECT measured{0, 0, 2000, 0};
    dc.DrawText("測る text", &measured, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_NEAR(measured.right, measuredIc.right, 4);
    EXPECT_NEAR(measured.bottom, measuredIc.bottom, 2);
}

TEST(Printing, SavedPageCanGoIntoMemory)
{
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    {
        CMetaFileDC page(&buffer, SIZE{480, 480}, 96);
        ASSERT_TRUE(page.IsValid());
        page.TextOut(10, 10, "memory");
        EXPECT_TRUE(page.Close());
    }
    // trimmed() drops the whitespace after the PDF's end marker before the check.
    EXPECT_TRUE(buffer.data().startsWith("%PDF"));
    EXPECT_TRUE(buffer.data().trimmed().endsWith("%%EOF"));
}

TEST(FileQuestion, FiltersOfTheSystemFormMatchBothLetterCases)
{
    // The description's own pattern list is rebuilt, each extension gains its other-case forms
    // (*.Tif gives *.Tif *.tif *.TIF), *.* is left as is, and filters are joined with ";;".
    EXPECT_EQ(MakeFileFilter("PDF ファイル(*.PDF) |*.PDF||"), "PDF ファイル (*.PDF *.pdf)");
    EXPECT_EQ(MakeFileFilter("Pictures|*.jpg;*.Tif|All|*.*||"), "Pictures (*.jpg *.JPG *.Tif *.tif *.TIF);;All (*.*)");
    EXPECT_EQ(MakeFileFilter(""), "");
}

TEST(ViewPainting, JapaneseTextIsDrawnOnScreen)
{
    PageView view;
    view.resize(60, 30);
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A blank image filled with the window colour stands for what an unpainted view would show.
    const QImage blank = [&] {
        QImage b(shot.size(), QImage::Format_RGB32);
        b.fill(view.palette().color(QPalette::Window));
        return b;
    }();
    int drawn = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            drawn += shot.pixel(x, y) != blank.pixel(x, y);
    // More than 40 of the 60 x 30 = 1800 pixels must differ from the blank image.
    EXPECT_GT(drawn, 40);
}

} // namespace
