// CExportProgressDlog: writes one picture through the exporter plug-in of the target's
// extension under a progress dialog, with the EXIF, profile and TIFF-tag blocks the caller
// built. The exporter's progress callback has no user value, so the dialog running is found
// through one process-wide pointer: one export at a time. A failure is reported once, after the
// dialog has closed, unless the user cancelled.
#pragma once

#include "media/image/ImageBuffer.h"
#include "media/plugins/ExportBlocks.h"
#include "ui/dialogs/ProgressDlog.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

constexpr UINT IDD_EXPORT_PROGRESS = 3013;

// How a failure the exporter host threw is reported: a string id (its error numbers, a full
// disk, memory) or, for a file exception of another cause, that exception's own text.
struct ExportFailureReport {
    UINT messageId = 0;
    std::string text;
};
ExportFailureReport DescribeExportFailure(std::exception_ptr error);
// Shows the report in a message box; nothing for an empty report.
void ShowExportFailure(const ExportFailureReport& report, QWidget* parent);

class CExportProgressDlog : public CProgressDlog {
public:
    using Request = ExportRequest;

    CExportProgressDlog(QWidget* parent, CImageBuffer& image, Request request);
    ~CExportProgressDlog() override;

    // True when the export did not write the target completely (failed or cancelled).
    bool HasFailed() const { return IsCancelled(); }
    // The message id the failure was reported with (0: none, or an exception's own text).
    UINT GetFailureMessage() const { return m_messageId; }

    // The saving message: string 6130 with index, count and the target's file name (the name
    // goes where the text has "%s", the numbers where it has "%d").
    static std::string FormatSavingMessage(const std::string& format, int index, int count, const std::string& name);

protected:
    bool OnInitDialog() override;
    void OnJobEnded() override;

private:
    static int32_t Progress(int32_t done, int32_t total, intptr_t user);
    void Run();
    void StoreFailure(UINT messageId, std::string text = {});

    CImageBuffer& m_image;
    Request m_request;
    UINT m_messageId = 0;
    std::string m_failureText; // an exception's own report
};

// The export job under this dialog, as the export of one picture is handed it (an ExportRunner).
bool RunExportProgress(QWidget* owner, CImageBuffer& picture, ExportRequest request);
