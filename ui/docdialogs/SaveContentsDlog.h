// CSaveContentsDlog: saves the contents of a message document into a folder as an HTML page
// with its pictures and sounds beside it: the main picture, each top-level annotation's area cut
// out of it, and the file of every image and sound annotation. The files are named after the
// document's title ("ANO" when it has none), cut in whole characters where the folder's longest
// name leaves no room for the longest numbered end. The job writes the files while it composes
// the page in memory, and stores the page last. A cancel or a failure stops the writing; the
// page is still stored as far as it came, and it links only files that were written. A failure
// is reported once, after the dialog closed, and the dialog then ends with IDCANCEL.
#pragma once

#include "core/format/AnoEntry.h"
#include "ui/dialogs/ExportProgressDlog.h"
#include "ui/dialogs/ProgressDlog.h"

#include <iosfwd>
#include <string>
#include <vector>

class CImageBuffer;

constexpr UINT IDD_SAVE_CONTENTS = 3052;

class CSaveContentsDlog : public CProgressDlog {
public:
    // What one annotation adds to the folder (empty names: nothing): the area picture of a
    // top-level annotation and the file of an image or sound annotation; and its outline number
    // ("2-1.").
    struct EntryFiles {
        std::string areaImage;
        std::string attachment;
        std::string number;
    };

    // The main image is read while the dialog runs; the entries are copied.
    CSaveContentsDlog(QWidget* parent, CImageBuffer& mainImage, std::string title, CAnoEntryArray entries,
                      std::string folder);
    ~CSaveContentsDlog() override;

    // Asked before the dialog runs. A title that cannot name files shows message 6001. Each file
    // the export will write that exists already is noted; one the user cannot write shows 6274
    // with its path at once. When any exists, 6091 asks whether to replace them. True to go on.
    bool ConfirmOverwrite();

    // True when the contents were not written completely (cancelled or failed).
    bool HasFailed() const { return IsCancelled(); }
    // The failure reported (empty when none, or after a cancel by the user).
    const ExportFailureReport& GetFailure() const { return m_failure; }

    const std::string& GetFolder() const { return m_folder; }
    // The base of every name: the title, or "ANO" for an empty one, cut to fit the folder.
    const std::string& GetBaseName() const { return m_base; }
    std::string GetPageName() const;
    std::string GetMainImageName() const;
    // One record per annotation, in outline order.
    const std::vector<EntryFiles>& GetEntryFiles() const { return m_files; }
    // Every file the export writes: the page, the main picture, then by annotation.
    std::vector<std::string> GetAllFileNames() const;

    // A title the file names can be made of: none of the characters file names may not hold.
    static bool IsUsableTitle(const std::string& title);

protected:
    void OnShowWindow(bool show) override;
    void OnJobEnded() override;

private:
    void Run();
    // Composes the page into `out` and writes the files; false when it stopped early.
    bool WritePage(std::ostream& out);
    bool WriteEntry(std::ostream& out, const CAnoEntry& entry, const EntryFiles& files);
    bool ExportJpeg(CImageBuffer& image, const std::string& name);
    bool WriteAttachment(const CAnoItem& item, const std::string& name);
    void StorePage(const std::string& html);
    // Stops the job with a report, unless it was stopped already (by the user or a failure).
    void Fail(ExportFailureReport report);
    std::string PathOf(const std::string& name) const;

    CImageBuffer& m_mainImage;
    std::string m_title;
    CAnoEntryArray m_entries;
    std::string m_folder;
    std::string m_base;
    std::string m_pattern; // the exporters' search pattern
    std::vector<EntryFiles> m_files;
    ExportFailureReport m_failure;
};

// Command 300 from start to end: a path's name or a title that cannot name files shows 6001;
// the folder question (the narrow folder dialog, starting at the folder chosen last in this
// process); ConfirmOverwrite; the export. True when everything was written.
bool ExportDocumentContents(QWidget* parent, CImageBuffer& mainImage, const std::string& pathName,
                            const std::string& title, const CAnoEntryArray& entries);
