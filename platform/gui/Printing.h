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
class QPdfWriter;

// Makes the printer of a job; askUser shows the print question first. Null means cancelled.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>(bool askUser)>;
PrinterFactory SetPrinterFactory(PrinterFactory factory);
std::unique_ptr<QPrinter> CreatePrinter(bool askUser);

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

// One page written to a PDF file, drawn in device units of the given resolution.
class CMetaFileDC : public CDC {
public:
    CMetaFileDC(const std::string& path, SIZE pageSizeDevice, int dpi);
    ~CMetaFileDC() override;
    bool IsMetaFile() const override { return true; }
    // Ends the page and closes the file; true when it was written.
    bool Close();

private:
    std::unique_ptr<QPdfWriter> m_writer;
    bool m_closed = false;
};

// Prints a view: OnPreparePrinting, OnBeginPrinting, for each page OnPrepareDC and OnPrint
// (while m_bContinuePrinting holds), OnEndPrinting. False when no printer or nothing printed.
bool PrintView(CView* view, bool direct);
bool PrintViewTo(CView* view, QPrinter* printer, CPrintInfo* info);
