/*
 * Runs printing over QPrinter. Printers come from a replaceable factory, or are built with the
 * page setup last accepted, which is held in a process-wide optional. PrintView lets the view
 * prepare, gets a printer and hands it to PrintViewTo, which drives the view's begin, per-page
 * prepare and print, and end calls on a CPrintDC. CPrintDC and CPrinterIC answer device
 * capabilities from the printer and leave the rest to CDC. CMetaFileDC paints one page into a
 * QPdfWriter until Close.
 */
#include "platform/gui/Printing.h"

#include "platform/gui/View.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPdfWriter>
#include <QPrintDialog>
#include <optional>
#include <utility>

namespace {

PrinterFactory& Factory()
{
    static PrinterFactory factory;
    return factory;
}

PrintSetupService& SetupService()
{
    static PrintSetupService service;
    return service;
}

// What the print setup chose, applied to every printer made afterwards.
struct PrinterSetup {
    QString printerName;
    QPageLayout layout;
};
std::optional<PrinterSetup>& Setup()
{
    static std::optional<PrinterSetup> setup;
    return setup;
}

// Without an accepted setup the printer keeps Qt's defaults.
void ApplySetup(QPrinter& printer)
{
    if (const auto& setup = Setup()) {
        printer.setPrinterName(setup->printerName);
        printer.setPageLayout(setup->layout);
    }
}

// The capabilities a printer answers, with or without a job running on it.
int PrinterCaps(const QPrinter& printer, int index, bool* answered)
{
    *answered = true;
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // All geometry is in device pixels. The offsets are the distance of the printable rect from
    // the paper edge, so page left 50 and paper left 0 give PHYSICALOFFSETX 50.
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return printer.resolution();
    case HORZRES: return printer.width();
    case VERTRES: return printer.height();
    case HORZSIZE: return printer.widthMM();
    case VERTSIZE: return printer.heightMM();
    case PHYSICALWIDTH: return static_cast<int>(paper.width());
    case PHYSICALHEIGHT: return static_cast<int>(paper.height());
    case PHYSICALOFFSETX: return static_cast<int>(page.left() - paper.left());
    case PHYSICALOFFSETY: return static_cast<int>(page.top() - paper.top());
    default: *answered = false; return 0;
    }
}

} // namespace

PrinterFactory SetPrinterFactory(PrinterFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<QPrinter> CreatePrinter(bool askUser)
{
    // When a factory is set it replaces everything below, including the stored setup and the print
    // dialog.
    if (Factory())
        return Factory()(askUser);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    ApplySetup(*printer);
    if (askUser) {
        QPrintDialog dialog(printer.get());
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
    }
    return printer;
}

PrintSetupService SetPrintSetupService(PrintSetupService service)
{
    return std::exchange(SetupService(), std::move(service));
}

bool ShowPrintSetup(QWidget* parent)
{
    if (SetupService())
        return SetupService()(parent);
    QPrinter printer(QPrinter::HighResolution);
    ApplySetup(printer);
    QPageSetupDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Stored only on acceptance, so a cancelled dialog leaves the earlier setup in force.
    Setup() = PrinterSetup{printer.printerName(), printer.pageLayout()};
    return true;
}

CPrintDC::CPrintDC(QPrinter* printer) : CDC(static_cast<QPaintDevice*>(printer)), m_printer(printer)
{
    SetPrinting(true);
}

int CPrintDC::GetDeviceCaps(int index) const
{
    if (!m_printer)
        return 0;
    bool answered = false;
    const int value = PrinterCaps(*m_printer, index, &answered);
    // Indexes PrinterCaps does not answer, such as RASTERCAPS, are passed on to CDC.
    return answered ? value : CDC::GetDeviceCaps(index);
}

bool CPrintDC::NewPage()
{
    return m_printer && m_printer->newPage();
}

CPrinterIC::CPrinterIC(const QPrinter& printer) : m_printer(printer), m_target(1, 1, QImage::Format_RGB32)
{
    SetPrinting(true);
    // The painter works on a 1x1 image, so text is measured without opening a job on the printer.
    AttachPainter(new QPainter(&m_target), true);
}

CPrinterIC::~CPrinterIC()
{
    DetachPainter();
}

int CPrinterIC::GetDeviceCaps(int index) const
{
    bool answered = false;
    const int value = PrinterCaps(m_printer, index, &answered);
    return answered ? value : CDC::GetDeviceCaps(index);
}

CMetaFileDC::CMetaFileDC(const std::string& path, SIZE pageSizeDevice, int dpi)
    : m_writer(std::make_unique<QPdfWriter>(QString::fromStdString(path)))
{
    BeginPage(pageSizeDevice, dpi);
}

CMetaFileDC::CMetaFileDC(QIODevice* device, SIZE pageSizeDevice, int dpi)
    : m_writer(std::make_unique<QPdfWriter>(device))
{
    BeginPage(pageSizeDevice, dpi);
}

void CMetaFileDC::BeginPage(SIZE pageSizeDevice, int dpi)
{
    // A non-positive dpi falls back to 96. For example, 816x1056 device units at 96 dpi give a
    // page of 215.9 x 279.4 mm.
    const int resolution = dpi > 0 ? dpi : 96;
    m_writer->setResolution(resolution);
    const QSizeF sizeMm(pageSizeDevice.cx * 25.4 / resolution, pageSizeDevice.cy * 25.4 / resolution);
    m_writer->setPageSize(QPageSize(sizeMm, QPageSize::Millimeter));
    m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    AttachPainter(new QPainter(m_writer.get()), true);
}

CMetaFileDC::~CMetaFileDC()
{
    Close();
}

bool CMetaFileDC::Close()
{
    if (m_closed)
        return true;
    m_closed = true;
    // Success requires that a painter was attached and was still active at close. Later calls
    // return true without detaching again.
    const bool ok = GetPainter() && GetPainter()->isActive();
    DetachPainter();
    return ok;
}

bool PrintViewTo(CView* view, QPrinter* printer, CPrintInfo* info)
{
    if (!view || !printer || !info)
        return false;
    CPrintDC dc(printer);
    if (!dc.IsValid())
        return false;
    view->OnBeginPrinting(&dc, info);
    // The pages run over the overlap of the requested range and the view's bounds. With From 1, To
    // 0xFFFF and max page 3, pages 1 to 3 print.
    const UINT first = std::max(info->m_nFromPage, info->GetMinPage());
    const UINT last = std::min(info->m_nToPage, info->GetMaxPage());
    bool printed = false;
    for (UINT page = first; page <= last; ++page) {
        info->m_nCurPage = page;
        // With an unknown page count only the first page prints unless the view says more.
        info->m_bContinuePrinting = info->GetMaxPage() != 0xFFFF || page == 1;
        // OnPrepareDC may clear m_bContinuePrinting to stop before this page is printed.
        view->OnPrepareDC(&dc, info);
        if (!info->m_bContinuePrinting)
            break;
        // A new page is started only between printed pages; if that fails, the job stops.
        if (printed && !dc.NewPage())
            break;
        info->m_rectDraw = RECT{0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
        view->OnPrint(&dc, info);
        printed = true;
        // Ends the loop at page 0xFFFF whatever the last page is.
        if (page == 0xFFFF)
            break;
    }
    // Runs even when nothing was printed or NewPage failed.
    view->OnEndPrinting(&dc, info);
    return printed;
}

bool PrintView(CView* view, bool direct)
{
    if (!view)
        return false;
    CPrintInfo info;
    if (!view->OnPreparePrinting(&info))
        return false;
    // Direct printing skips the print dialog.
    std::unique_ptr<QPrinter> printer = CreatePrinter(!direct);
    if (!printer)
        return false;
    return PrintViewTo(view, printer.get(), &info);
}
