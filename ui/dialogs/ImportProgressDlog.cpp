/*
 * Loads one picture file on the progress dialog's worker job and hands it to the caller's image
 * buffer or bitmap only after the job has ended. OnInitDialog installs Progress as the importer
 * host's callback, with the dialog as its user value. Run loads into the dialog's own buffers and,
 * when matching is set up, runs the input matching through the same callback. OnJobEnded, on the
 * user-interface thread after the join, takes both callbacks back and then moves or drops the
 * result. The job writes m_share and m_offset and Progress reads them, so the load and the
 * matching share one bar.
 */
#include "ui/dialogs/ImportProgressDlog.h"

#include "core/AppSettings.h"
#include "media/plugins/ExportBlocks.h"
#include "platform/gui/Resources.h"

#include <filesystem>

namespace {

constexpr UINT kOpeningString = 6127;
constexpr UINT kProcessingString = 6143;
constexpr UINT kMatchingString = 6250;

std::string FileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

} // namespace

// m_request is declared, and so built, before m_fileType and m_host, which both read it; an empty
// pattern reaches the host as a null pointer.
CImportProgressDlog::CImportProgressDlog(QWidget* parent, UINT templateId, Request request)
    : CProgressDlog(templateId, [this](CProgressDlog&, CWorkerJob& job) { Run(job); }, parent),
      m_request(std::move(request)), m_fileType(GetImageFileType(m_request.path)),
      m_host(m_request.pattern.empty() ? nullptr : m_request.pattern.c_str())
{
    // m_matching stays null when the program has no colour matching or the request did not ask for
    // it, and every later matching step is then skipped.
    if (CColorMatching* matching = GetColorMatching(); matching && m_request.colorMatch)
        m_matching = matching->MakeInputMatching(m_request.path, m_fileType);
}

CImportProgressDlog::~CImportProgressDlog()
{
    // The job must be over before the callbacks it used are taken back.
    GetJob().Cancel();
    GetJob().Join();
    // The callback is cleared only while the host still reports Progress as its callback, so a
    // callback installed elsewhere is left alone.
    if (CImporterHost::GetProgressCallback() == &Progress)
        m_host.SetProgress(nullptr, 0);
}

int CImportProgressDlog::DoModal()
{
    CProgressDlog::DoModal();
    // The base result is ignored: a load that failed, or that finished but was cancelled, gives
    // IDCANCEL, because OnJobEnded cleared m_loaded.
    return m_loaded ? IDOK : IDCANCEL;
}

bool CImportProgressDlog::OnInitDialog()
{
    CProgressDlog::OnInitDialog();
    m_host.SetProgress(&Progress, reinterpret_cast<intptr_t>(this));
    m_host.SetHostValue(m_request.hostValue);
    m_host.SetOption1(m_request.optionFlags & kImportFlagOption1 ? 1 : 0);
    m_host.SetOption4(m_request.optionFlags & kImportFlagOption4 ? 1 : 0);
    // Only the first "%s" is replaced with the file name; a missing opening text falls back to the
    // processing text.
    std::string text = LoadStringResource(kOpeningString);
    if (!text.empty()) {
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, FileName(m_request.path));
    } else {
        text = LoadStringResource(kProcessingString);
    }
    SetMessage(text);
    if (QWidget* cancel = GetDlgItem(IDCANCEL))
        cancel->setVisible(m_request.showCancel);
    return true;
}

int32_t CImportProgressDlog::Progress(int32_t done, int32_t total, intptr_t user)
{
    auto* dialog = reinterpret_cast<CImportProgressDlog*>(user);
    if (!dialog)
        return 0;
    const int share = std::max(1, dialog->m_share.load());
    const int offset = dialog->m_offset.load();
    // Example with share 50 and offset 0: a total of 1000 gives range 2000, so the load's done
    // 1000 fills half the bar. During matching the offset is 50, so done 300 of 1000 gives
    // position 300 + 2000 * 50 / 100 = 1300 of 2000. Negative inputs count as 0 and both results
    // are capped to int.
    const int64_t range = std::max<int64_t>(0, total) * 100 / share;
    const int64_t position = std::max<int32_t>(0, done) + range * offset / 100;
    dialog->SetBar(static_cast<int>(std::min<int64_t>(position, INT32_MAX)), static_cast<int>(std::min<int64_t>(range, INT32_MAX)),
                   done > 0 || offset > 0);
    if (dialog->m_request.showCancel)
        dialog->AllowCancel();
    // A nonzero return tells the importer or the matching to stop.
    return dialog->IsCancelled() ? 1 : 0;
}

void CImportProgressDlog::MatchPixels(ImageType type, uint8_t* pixels, int width, int height, int stride)
{
    if (!m_matching || !pixels)
        return;
    // This runs on the worker, so the message takes SetMessage's posted path.
    SetMessage(kMatchingString);
    // The matching takes the part of the bar the load left: offset 50 when share is 50, and 0 when
    // no matching progress was hooked and share stayed 100.
    m_offset.store(m_share.load() < 100 ? 100 - m_share.load() : 0);
    m_matching->Match(type, pixels, width, height, stride);
}

void CImportProgressDlog::Run(CWorkerJob&)
{
    if (m_matching) {
        // An importer that crops itself has matched already; otherwise the matching fills the
        // second half of the bar.
        const CColorMatching* matching = GetColorMatching();
        // The bar is split and Progress hooked into the matching only when input matching is on
        // and the host reports no capabilities for this path; otherwise the load keeps the whole
        // bar.
        if (matching && matching->IsInputMatchingOn() && !m_host.GetCapabilities(m_request.path)) {
            m_matching->SetProgress(&Progress, reinterpret_cast<intptr_t>(this));
            m_share.store(50);
        }
    }
    // The image target wins when both are given, and the pixels are matched only after a
    // successful load.
    if (m_request.image) {
        m_loaded = m_host.LoadRawImageNoThrow(m_request.path, m_loadedImage, nullptr, nullptr, INFINITE);
        if (m_loaded)
            MatchPixels(m_loadedImage.GetImageType(), m_loadedImage.GetBits(), m_loadedImage.GetWidth(),
                        m_loadedImage.GetHeight(), m_loadedImage.GetStride());
    } else if (m_request.bitmap) {
        m_loaded = m_host.LoadPictureNoThrow(m_request.path, m_loadedBitmap, nullptr, nullptr, INFINITE);
        if (m_loaded) {
            const SIZE size = m_loadedBitmap.GetSize();
            MatchPixels(m_loadedBitmap.GetImageType(), m_loadedBitmap.GetBits(), size.cx, size.cy,
                        m_loadedBitmap.GetStride());
        }
    }
    // This is read after either branch, so a failure or a cancel leaves the host's number for
    // GetImportError.
    m_importError = m_host.GetErrorNumber();
}

void CImportProgressDlog::OnJobEnded()
{
    // The job was joined before this runs, so clearing the callbacks cannot race a call still
    // under way.
    m_host.SetProgress(nullptr, 0);
    if (m_matching)
        m_matching->SetProgress(nullptr, 0);
    // A cancel during the matching leaves a half-matched picture: it is dropped like a
    // cancelled load, and the caller's target stays as it was.
    if (IsCancelled())
        m_loaded = false;
    if (!m_loaded) {
        m_loadedImage.Free();
        m_loadedBitmap.Destroy();
        return;
    }
    // Only this success path touches the caller's target.
    if (m_request.image)
        m_request.image->Attach(m_loadedImage);
    else if (m_request.bitmap)
        *m_request.bitmap = std::move(m_loadedBitmap);
}

int ImportImageWithProgress(QWidget* parent, const std::string& path, CImageBuffer& image, bool showCancel,
                            bool direct)
{
    std::error_code ec;
    // An error from exists counts as a missing file.
    if (path.empty() || !std::filesystem::exists(path, ec))
        return 0;
    if (direct) {
        // The direct path builds a host from the importer search path and loads with no progress,
        // cancel or colour matching.
        CImporterHost host(GetImporterSearchPath().c_str());
        return host.LoadRawImageNoThrow(path, image, nullptr, nullptr, INFINITE) ? 1 : 0;
    }
    CImportProgressDlog::Request request;
    request.path = path;
    request.pattern = MakeImporterPattern();
    request.image = &image;
    request.showCancel = showCancel;
    CImportProgressDlog dialog(parent, IDD_IMPORT_PROGRESS, std::move(request));
    dialog.DoModal();
    return dialog.IsLoaded() ? 1 : 0;
}
