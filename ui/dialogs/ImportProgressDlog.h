// CImportProgressDlog: loads one picture file through the importer plug-ins into an image buffer
// or a bitmap under a progress dialog, optionally followed by input colour matching (the load
// fills the first half of the bar, the matching the second). ImportImageWithProgress is how
// the view loads pictures.
#pragma once

#include "core/ColorMatching.h"
#include "media/plugins/ImporterHost.h"
#include "ui/dialogs/ProgressDlog.h"

#include "media/image/Dib.h"
#include "media/image/ImageBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

// The template the view's loads run under.
constexpr UINT IDD_IMPORT_PROGRESS = 913;

class CImportProgressDlog : public CProgressDlog {
public:
    struct Request {
        std::string path;
        std::string pattern;            // the importers' search pattern
        CImageBuffer* image = nullptr;  // the target: an image buffer, or
        CDib* bitmap = nullptr;         // a bitmap (the first one given is used)
        bool colorMatch = false;        // input colour matching after the load (when the program has it)
        int32_t hostValue = 0;
        int32_t optionFlags = kImportFlagOption1 | kImportFlagOption4;
        bool showCancel = true;
    };

    CImportProgressDlog(QWidget* parent, UINT templateId, Request request);
    ~CImportProgressDlog() override;

    // IDOK when the picture loaded (and was matched, when asked) and reached the target;
    // IDCANCEL otherwise, the target unchanged.
    int DoModal();

    // After DoModal: the importer host's last error number (kImportErrCancelled for a cancel).
    int32_t GetImportError() const { return m_importError; }
    bool IsLoaded() const { return m_loaded; }

protected:
    bool OnInitDialog() override;
    void OnJobEnded() override;

private:
    static int32_t Progress(int32_t done, int32_t total, intptr_t user);
    void Run(CWorkerJob& job);
    void MatchPixels(ImageType type, uint8_t* pixels, int width, int height, int stride);

    Request m_request;
    int m_fileType;
    CImporterHost m_host;
    // Made only when matching is asked and the program has colour matching.
    std::unique_ptr<CInputMatching> m_matching;
    // What the job loaded; it reaches the caller's target only when everything asked succeeded.
    CImageBuffer m_loadedImage;
    CDib m_loadedBitmap;
    // Bar mapping: the load or the matching fills `share` percent from `offset` percent on.
    std::atomic<int> m_share{100};
    std::atomic<int> m_offset{0};
    int32_t m_importError = 0;
    bool m_loaded = false;
};

// Loads the picture file into `image`: 0 when the file does not exist or does not load, 1 when it
// loaded. `direct` loads on the calling thread without a dialog; otherwise under the import
// progress dialog, with Cancel shown as asked.
int ImportImageWithProgress(QWidget* parent, const std::string& path, CImageBuffer& image, bool showCancel,
                            bool direct);
