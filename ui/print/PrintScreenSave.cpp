#include "ui/print/PrintScreenSave.h"

#include "core/app/PrintableArea.h"
#include "media/window/ShellHelpers.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Printing.h"
#include "platform/gui/Resources.h"
#include "platform/system/AtomicFile.h"
#include "platform/system/FileNameLimit.h"
#include "ui/print/AnoPrintPages.h"
#include "ui/style/AnoTextStyle.h"

#include <QBuffer>
#include <filesystem>

namespace {

constexpr int kUnitsPerInch = 96;

// The folder of the page saved last in this run: where the question starts for a document
// that has no file of its own.
std::string g_lastPageFolder;

// The default printer's printable area at 96 units per inch; A4 when there is no printer.
SIZE DefaultPageSize()
{
    SIZE size{794, 1123};
    if (std::unique_ptr<QPrinter> printer = CreatePrinter(false)) {
        CPrinterIC ic(*printer);
        SIZE printable{};
        if (GetPrintableSize(&ic, &printable, kUnitsPerInch) && printable.cx > 0 && printable.cy > 0)
            size = printable;
    }
    return size;
}

} // namespace

bool WritePrintPage(const std::string& path, const AnoPrintDocument& document, CAnoTextStyle& style, int page)
{
    const SIZE size = DefaultPageSize();
    QBuffer buffer;
    if (!buffer.open(QIODevice::WriteOnly))
        return false;
    {
        CMetaFileDC dc(&buffer, size, kUnitsPerInch);
        if (!dc.IsValid())
            return false;
        CAnoPrintPages pages;
        pages.SetDocument(document);
        pages.Paginate(dc, style, size, POINT{0, 0}, kUnitsPerInch);
        pages.DrawPage(dc, page);
        if (!dc.Close())
            return false;
    }
    const QByteArray& bytes = buffer.data();
    return !bytes.isEmpty() && WriteFileAtomically(path, std::string_view(bytes.constData(), size_t(bytes.size())));
}

bool SavePrintScreen(QWidget* parent, const AnoPrintDocument& document, CAnoTextStyle& style, int page,
                     const std::string& documentPath)
{
    namespace fs = std::filesystem;
    const std::string filter = MakeFileFilter(LoadStringResource(kPrintScreenFilterString));
    // A bare name would start the question in the program's working folder, where nobody
    // looks for a document's pages.
    const fs::path folder = !documentPath.empty() ? fs::path(documentPath).parent_path() : fs::path(g_lastPageFolder);
    const std::string proposed = folder.empty() ? document.title : (folder / document.title).string();
    std::optional<std::string> chosen = AskFilePath({parent, true, std::string(), filter, proposed});
    if (!chosen || chosen->empty())
        return false;
    std::string path = *chosen;
    g_lastPageFolder = fs::path(path).parent_path().string();
    if (std::filesystem::path(path).extension().empty()) {
        // The dialog asked about the name as typed; the completed name is asked about here.
        path = AppendToFileName(path, ".pdf");
        if (!ConfirmReplaceFile(path, parent))
            return false;
    }
    if (WarnIfReadOnly(path, parent))
        return false;
    if (!WritePrintPage(path, document, style, page)) {
        AfxMessageBox(kPrintScreenFailedString, MB_OK | MB_ICONEXCLAMATION, {}, parent);
        return false;
    }
    return true;
}
