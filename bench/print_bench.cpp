// Printing a 3840 x 3840 picture to PDF at 300 and 600 dpi through the print layout (a view's
// printing virtuals driving CAnoPrintPages on the framework's PDF printer), against drawing the
// same picture into a QPdfWriter directly (bench/Compare.h).
//
// Ours prints the document's picture as the annotation view does: the print job on a QPrinter
// writing a PDF, the page laid out (picture cell, no annotations, no date, page number or title,
// so the page holds the picture alone) and drawn: the 24-bit bottom-up picture converted to
// 32-bit pixels once and drawn fitted into its cell. The reference opens a QPdfWriter of the
// same page and resolution and draws the same picture into a rectangle of the same size, either
// from a QImage over the picture's own 24-bit rows (drawn flipped: the rows are stored bottom-up)
// or from a ready 32-bit top-down copy (what a Qt program that decoded the picture would hold).
#include "bench/Compare.h"

#include "core/format/AnoEntry.h"
#include "media/image/ImageBuffer.h"
#include "platform/gui/Printing.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/print/AnoPrintPages.h"
#include "ui/style/AnoTextStyle.h"

#include <QApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kSide = 3840;

const CImageBuffer& Picture()
{
    static const std::unique_ptr<CImageBuffer> picture = [] {
        auto p = std::make_unique<CImageBuffer>();
        p->Create(kStorageHeap, SIZE{kSide, kSide}, kImageTypeBgr24);
        for (int y = 0; y < kSide; ++y) {
            uint8_t* row = p->GetRowPointer(y);
            for (int x = 0; x < kSide; ++x) {
                row[3 * x + 2] = uint8_t(x * 255 / kSide);
                row[3 * x + 1] = uint8_t(y * 255 / kSide);
                row[3 * x + 0] = uint8_t((x ^ y) & 255);
            }
        }
        return p;
    }();
    return *picture;
}

// The picture's own rows as Qt sees them (stored bottom-up), and a ready top-down 32-bit copy.
const QImage& RowsImage()
{
    static const QImage image(Picture().GetBits(), kSide, kSide, Picture().GetStride(), QImage::Format_BGR888);
    return image;
}
const QImage& ReadyImage()
{
    static const QImage image = RowsImage().mirrored(false, true).convertToFormat(QImage::Format_RGB32);
    return image;
}

std::string Folder()
{
    static const std::string folder = [] {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/pvx-bench-print-XXXXXX";
        return std::string(mkdtemp(pattern.data()));
    }();
    return folder;
}

// The annotation view's printing, reduced to what a picture-only document needs.
class PictureView : public CView {
public:
    PictureView()
    {
        m_style.m_date = 0;
        m_style.m_pageNumbers = 0;
    }
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override
    {
        m_pages.SetDocument(AnoPrintDocument{&Picture(), &m_entries, std::string(), true});
        info->SetMaxPage(UINT(m_pages.BeginPrinting(*dc, m_style)));
    }
    void OnPrepareDC(CDC*, CPrintInfo* info) override { m_page = int(info->m_nCurPage); }
    void OnDraw(CDC* dc) override { m_pages.DrawPage(*dc, m_page); }
    void OnEndPrinting(CDC*, CPrintInfo*) override
    {
        m_fitted = m_pages.GetPictureCell();
        m_pages.EndPrinting();
    }
    RECT PictureCell() const { return m_fitted; }

private:
    CAnoTextStyle m_style;
    CAnoPrintPages m_pages;
    CAnoEntryArray m_entries;
    RECT m_fitted{};
    int m_page = 1;
};

void PrintOurs(PictureView& view, const std::string& pdf, int dpi)
{
    const PrinterFactory previous = SetPrinterFactory([&](bool) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(pdf));
        printer->setResolution(dpi);
        printer->setPageSize(QPageSize(QPageSize::A4));
        return printer;
    });
    if (!PrintView(&view, true))
        std::abort();
    SetPrinterFactory(previous);
}

// The picture fitted into the upper part of the page's top half, as the picture cell places it.
void DrawReference(const std::string& pdf, int dpi, bool ready, const RECT& cell)
{
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(dpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    const int side = std::min<int>(cell.Width(), cell.Height() * 3 / 4);
    const QRect target(cell.left + (cell.Width() - side) / 2, cell.top, side, side);
    if (ready) {
        painter.drawImage(target, ReadyImage());
    } else {
        painter.translate(0, target.top() + target.bottom() + 1);
        painter.scale(1, -1);
        painter.drawImage(target, RowsImage());
    }
    painter.end();
}

void BM_PrintPicture(benchmark::State& state)
{
    const int dpi = int(state.range(0));
    const bool ready = state.range(1) != 0;
    PictureView view;
    const std::string ours = Folder() + "/ours.pdf", reference = Folder() + "/reference.pdf";
    PrintOurs(view, ours, dpi); // the picture cell, for the reference's rectangle
    const RECT cell = view.PictureCell();
    std::string differs = "ours lays the page out and converts the 24-bit picture to 32 bits each round; ";
    differs += ready ? "the reference draws a ready 32-bit copy" : "the reference draws the picture's own 24-bit rows";
    benchcmp::Compare(
        state, benchcmp::Clocked([&] { PrintOurs(view, ours, dpi); }),
        benchcmp::Clocked([&] { DrawReference(reference, dpi, ready, cell); }),
        benchcmp::Options().Rounds(7).Goal(1.5).Differs(differs));
    state.counters["ours_pdf_MB"] = double(std::filesystem::file_size(ours)) / 1e6;
    state.counters["reference_pdf_MB"] = double(std::filesystem::file_size(reference)) / 1e6;
}

} // namespace

COMPARISON(BM_PrintPicture)->ArgsProduct({{300, 600}, {0, 1}});

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RegisterResourceModule(VelostraPIResources());
    const int result = benchcmp::Main(argc, argv);
    std::filesystem::remove_all(Folder());
    return result;
}
