// Printing over QPrinter. A printer comes from one replaceable factory (tests install one
// that writes a PDF file); a print job runs a view's printing virtuals page by page on a
// context in device units, so fonts are sized from the device's resolution
// (GetDeviceCaps(LOGPIXELSY)). CMetaFileDC writes one page to a PDF file in place of a
// saved print page.
#pragma once

#include "platform/gui/DC.h"
#include "platform/gui/PrintInfo.h"

#include <QPrinter>
#include <functional>
#include <memory>
#include <string>

class CView;
class QIODevice;
class QPdfWriter;

// Makes the printer of a job; askUser shows the print question first. Null means cancelled.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>(bool askUser)>;
PrinterFactory SetPrinterFactory(PrinterFactory factory);
// The printer of a job, with the printer and page chosen in the print setup.
std::unique_ptr<QPrinter> CreatePrinter(bool askUser);

// The print setup (the framework's print setup command, 57606): chooses the printer and page
// every later job starts from. False when cancelled. Tests replace the question.
using PrintSetupService = std::function<bool(QWidget* parent)>;
PrintSetupService SetPrintSetupService(PrintSetupService service);
bool ShowPrintSetup(QWidget* parent);

// A context on a printer page; the page is the printable area.
class CPrintDC : public CDC {
public:
    explicit CPrintDC(QPrinter* printer);
    int GetDeviceCaps(int index) const override;
    bool NewPage();
    QPrinter* GetPrinter() const { return m_printer; }

private:
    QPrinter* m_printer;
};

// A printer's information context: it answers the printer's capabilities and measures text
// for it without starting a print job (a preview lays its pages out with it).
class CPrinterIC : public CDC {
public:
    explicit CPrinterIC(const QPrinter& printer);
    ~CPrinterIC() override;
    int GetDeviceCaps(int index) const override;

private:
    const QPrinter& m_printer;
    QImage m_target; // one pixel to measure on
};

// One page written to a PDF file (or into a device, e.g. a buffer that is saved afterwards),
// drawn in device units of the given resolution.
class CMetaFileDC : public CDC {
public:
    CMetaFileDC(const std::string& path, SIZE pageSizeDevice, int dpi);
    CMetaFileDC(QIODevice* device, SIZE pageSizeDevice, int dpi);
    ~CMetaFileDC() override;
    bool IsMetaFile() const override { return true; }
    // Ends the page and closes the file; true when it was written.
    bool Close();

private:
    void BeginPage(SIZE pageSizeDevice, int dpi);

    std::unique_ptr<QPdfWriter> m_writer;
    bool m_closed = false;
};

// Prints a view: OnPreparePrinting, OnBeginPrinting, for each page OnPrepareDC and OnPrint
// (while m_bContinuePrinting holds), OnEndPrinting. False when no printer or nothing printed.
bool PrintView(CView* view, bool direct);
bool PrintViewTo(CView* view, QPrinter* printer, CPrintInfo* info);
