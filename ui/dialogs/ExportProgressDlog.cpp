/*
 * Runs an export on a worker job behind a progress dialog. The exporter host reports progress
 * through a callback whose user value is always 0, so the dialog it reaches is found through
 * g_current, which the newest dialog sets. Exceptions from the export become a message id or a
 * text through DescribeExportFailure. Only the call that stops the job stores them, and they are
 * shown when the job ends. RunExportProgress wraps the whole modal run.
 */
#include "ui/dialogs/ExportProgressDlog.h"

#include "media/plugins/ExporterHost.h"
#include "platform/archive/Exceptions.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"

#include <atomic>
#include <filesystem>
#include <new>

namespace {

constexpr UINT kSavingString = 6130;
constexpr UINT kProcessingString = 6143;
constexpr UINT kDiskFullString = 6046;
constexpr UINT kWriteFailedString = 6131;
constexpr UINT kNoMemoryString = 6066;
constexpr UINT kUnexpectedString = 6071;

// The dialog that the exporter's progress callback drives, or null.
std::atomic<CExportProgressDlog*> g_current{nullptr};

} // namespace

ExportFailureReport DescribeExportFailure(std::exception_ptr error)
{
    try {
        // Rethrowing the stored exception lets the catch clauses sort it. For example, int32_t
        // -10004 gives kDiskFullString, and -10000 or -10007 give kNoMemoryString.
        std::rethrow_exception(error);
    } catch (int32_t number) {
        switch (number) {
        case -10004: return {kDiskFullString, {}};
        case -10001: return {kWriteFailedString, {}};
        case -10000:
        case -10007: return {kNoMemoryString, {}};
        default: return {kUnexpectedString, {}};
        }
    } catch (const CFileException& e) {
        if (e.m_cause == CFileException::diskFull)
            return {kDiskFullString, {}};
        // Other file errors carry their own text, with id 0, which ShowExportFailure shows as is.
        return {0, e.what()};
    } catch (const std::bad_alloc&) {
        return {kNoMemoryString, {}};
    } catch (...) {
        return {kUnexpectedString, {}};
    }
}

void ShowExportFailure(const ExportFailureReport& report, QWidget* parent)
{
    // An id takes precedence over text; with neither, as after a cancel, nothing is shown.
    if (report.messageId != 0)
        AfxMessageBox(report.messageId, MB_OK, {}, parent);
    else if (!report.text.empty())
        AfxMessageBox(report.text, MB_OK, parent);
}

CExportProgressDlog::CExportProgressDlog(QWidget* parent, CImageBuffer& image, Request request)
    : CProgressDlog(IDD_EXPORT_PROGRESS, [this](CProgressDlog&, CWorkerJob&) { Run(); }, parent), m_image(image),
      m_request(std::move(request))
{
    // The newest dialog takes over the callback target.
    g_current.store(this);
}

CExportProgressDlog::~CExportProgressDlog()
{
    GetJob().Cancel();
    GetJob().Join();
    CExportProgressDlog* self = this;
    // The host's callback is cleared only if this dialog is still current, so a newer dialog's
    // registration is left alone.
    if (g_current.compare_exchange_strong(self, nullptr))
        CExporterHost().SetProgress(nullptr, 0);
}

std::string CExportProgressDlog::FormatSavingMessage(const std::string& format, int index, int count,
                                                     const std::string& name)
{
    std::string out;
    int numbers = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[i + 1];
            if (c == 's') {
                out += name;
                ++i;
                continue;
            }
            if (c == 'd') {
                // The first %d gets the index and every later one the count. For example, "Saving
                // %d of %d: %s" with 2, 5 and "a.jpg" gives "Saving 2 of 5: a.jpg". A "%%" gives a
                // single "%". Any other "%" is copied as it stands, as is one at the end.
                out += std::to_string(numbers++ == 0 ? index : count);
                ++i;
                continue;
            }
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

bool CExportProgressDlog::OnInitDialog()
{
    CProgressDlog::OnInitDialog();
    CExporterHost().SetProgress(&Progress, 0);
    if (m_request.messageId != 0) {
        SetMessage(m_request.messageId);
    } else {
        const std::string format = LoadStringResource(kSavingString);
        const std::string name = std::filesystem::path(m_request.target).filename().string();
        // An empty saving format falls back to the plain processing message.
        SetMessage(format.empty() ? LoadStringResource(kProcessingString)
                                  : FormatSavingMessage(format, m_request.index, m_request.count, name));
    }
    return true;
}

int32_t CExportProgressDlog::Progress(int32_t done, int32_t total, intptr_t)
{
    CExportProgressDlog* dialog = g_current.load();
    if (!dialog)
        return 0;
    // The bar follows the same scaling as the colour-matching dialog: a fifth of the total is
    // added to both ends and the result is clamped. It also stays hidden unless the request asks
    // for a bar.
    const int64_t extra = std::max<int32_t>(0, total) / 5;
    dialog->SetBar(static_cast<int>(std::min<int64_t>(std::max<int32_t>(0, done) + extra, INT32_MAX)),
                   static_cast<int>(std::min<int64_t>(std::max<int32_t>(0, total) + extra, INT32_MAX)),
                   done > 0 && dialog->m_request.showBar);
    dialog->AllowCancel();
    return dialog->IsCancelled() ? 1 : 0;
}

void CExportProgressDlog::StoreFailure(UINT messageId, std::string text)
{
    // Only the one to stop the job reports: a cancelled export is no failure to show.
    if (!CancelIfClear())
        return;
    m_messageId = messageId;
    m_failureText = std::move(text);
}

void CExportProgressDlog::Run()
{
    // The bar starts at 20 of 100 before the exporter reports anything.
    SetBar(10, 100, m_request.showBar);
    SetBar(20, 100, m_request.showBar);
    try {
        CExporterHost host(m_request.pattern.empty() ? nullptr : m_request.pattern.c_str());
        // An empty buffer is passed as null with size 0. The last argument is 1 exactly when there
        // is no Exif data.
        auto data = [](const std::vector<uint8_t>& v) { return v.empty() ? nullptr : v.data(); };
        host.Export(m_request.target, m_image, data(m_request.exif), static_cast<uint32_t>(m_request.exif.size()),
                    data(m_request.icc), static_cast<uint32_t>(m_request.icc.size()), data(m_request.tags),
                    static_cast<uint32_t>(m_request.tags.size()), m_request.exif.empty() ? 1 : 0);
        // A cancel the exporter did not notice any more still counts: the caller drops the file.
    } catch (...) {
        ExportFailureReport report = DescribeExportFailure(std::current_exception());
        // Any exception is reduced to a message id or text here, so nothing escapes the worker
        // job.
        StoreFailure(report.messageId, std::move(report.text));
    }
}

void CExportProgressDlog::OnJobEnded()
{
    CExportProgressDlog* self = this;
    // The callback is unregistered before any message is shown, so the exporter cannot reach the
    // dialog after its job.
    if (g_current.compare_exchange_strong(self, nullptr))
        CExporterHost().SetProgress(nullptr, 0);
    ShowExportFailure({m_messageId, m_failureText}, this);
}

bool RunExportProgress(QWidget* owner, CImageBuffer& picture, ExportRequest request)
{
    CExportProgressDlog dialog(owner, picture, std::move(request));
    dialog.DoModal();
    // The caller receives the dialog's HasFailed after the modal run, once the dialog has shown
    // any failure.
    return dialog.HasFailed();
}
