/*
 * Writes a document's contents into a chosen folder as an HTML page with JPEG and sound files
 * beside it. The constructor settles every file name up front from the annotation outline.
 * ConfirmOverwrite checks those names before the dialog runs. The job (Run) then writes the main
 * picture and each annotation's files in outline order while it composes the page in memory, and
 * stores the page last. Every failure goes through Fail, which keeps only the first report and
 * stops the job, and OnJobEnded shows that report. ExportDocumentContents chains the folder
 * question, the check and the run.
 */
#include "ui/docdialogs/SaveContentsDlog.h"

#include "core/AppSettings.h"
#include "core/HtmlWriter.h"
#include "media/image/ImageBuffer.h"
#include "media/plugins/ExporterHost.h"
#include "media/util/PathUtils.h"
#include "media/window/ShellHelpers.h"
#include "platform/archive/File.h"
#include "platform/gui/MessageBox.h"
#include "platform/system/FileNameLimit.h"
#include "ui/docdialogs/FolderSelectDlog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

constexpr UINT kBadNameString = 6001;
constexpr UINT kReplaceString = 6091;
constexpr UINT kWriteFailedString = 6131;

constexpr const char* kUntitledBase = "ANO";
constexpr const char* kPageExtension = "htm";
constexpr const char* kImageExtension = "jpg";
constexpr const char* kSoundExtension = "wav";
// The page refers to its files by their names, beside it.
constexpr const char* kHere = ".";
constexpr int kOutlineLevels = 8;

// Appends the index, zero-padded to three digits, and the extension: base "Trip", 3, "jpg" gives
// "Trip_003.jpg". Larger indices take more digits, and the buffer holds any int.
std::string Name(const std::string& base, int index, const char* extension)
{
    char number[16];
    std::snprintf(number, sizeof number, "_%03d.", index);
    return base + number + extension;
}

// Two-number form for attachments, the top-level index and then the counter within it: "Trip", 2,
// 1, "wav" gives "Trip_002_001.wav".
std::string Name(const std::string& base, int index, int sub, const char* extension)
{
    char number[32];
    std::snprintf(number, sizeof number, "_%03d_%03d.", index, sub);
    return base + number + extension;
}

// The outline number of the counters: level 0 as "%d", each deeper level down to the deepest
// one counted as "-%d", then ".".
std::string OutlineNumber(const std::array<int, kOutlineLevels>& counters)
{
    // Counters {2,1,0,...} give deepest 1 and "2-1."; {3,0,...} give "3.". A skipped level prints
    // its zero: {1,0,2} gives "1-0-2.".
    int deepest = 0;
    for (int level = 0; level < kOutlineLevels; ++level)
        if (counters[level] != 0)
            deepest = level;
    std::string text = std::to_string(counters[0]);
    for (int level = 1; level <= deepest; ++level)
        text += "-" + std::to_string(counters[level]);
    return text + ".";
}

void WriteText(std::ostream& out, const std::string& text)
{
    out << EscapeHtmlText(text);
}

// An annotation's text line by line, a break between lines and none after the last.
void WriteLines(std::ostream& out, const std::string& text)
{
    // "a\r\nb" writes "a", a break, then "b". A trailing newline ends with a break followed by an
    // empty line.
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        WriteText(out, line);
        if (end == std::string::npos)
            break;
        WriteHtmlBreak(out);
        start = end + 1;
    }
}

// Every file of the contents is made anew, as the exporters make the pictures: the old one is
// removed and the new one created exclusively, so a link planted under the name in between (in
// a folder others can write) fails the export instead of having the file written through it.
bool CreateNewFile(CFile& file, const std::string& path)
{
    // A name that cannot be removed is never opened, because of the short-circuit.
    return DeleteFileIfExists(path) && file.Open(path, CFile::modeCreateNew | CFile::modeWrite);
}

// The folder chosen last for the contents in this run of the program.
std::string& LastContentsFolder()
{
    // One string per process, shared by every contents export, and empty until the first accepted
    // choice.
    static std::string folder;
    return folder;
}

} // namespace

CSaveContentsDlog::CSaveContentsDlog(QWidget* parent, CImageBuffer& mainImage, std::string title,
                                     CAnoEntryArray entries, std::string folder)
    : CProgressDlog(IDD_SAVE_CONTENTS, [this](CProgressDlog&, CWorkerJob&) { Run(); }, parent), m_mainImage(mainImage),
      m_title(std::move(title)), m_entries(std::move(entries)), m_folder(std::move(folder)),
      m_pattern(GetExporterSearchPath())
{
    // Names and numbers follow from the outline alone: the image and sound counters start again
    // at every top-level annotation. The numbered ends are made first, so that the base is cut
    // to leave room for the longest of them.
    std::array<int, kOutlineLevels> counters{};
    // An entry before any top-level one keeps topLevel 0, so its picture attachment is named
    // "_000_001.jpg".
    int topLevel = 0, images = 1, sounds = 1;
    m_files.reserve(m_entries.size());
    // m_base is still empty here: the page's and the main picture's names are their ends alone.
    size_t longestEnd = std::max(GetPageName().size(), GetMainImageName().size());
    for (const CAnoEntry& entry : m_entries) {
        // Levels outside 0..7 are clamped, so anything deeper counts at level 7.
        const int level = std::clamp(entry.GetLevel(), 0, kOutlineLevels - 1);
        ++counters[level];
        // Deeper counters restart, so after {2,3} a level-0 entry gives {3,0} and its children
        // count again from 1.
        std::fill(counters.begin() + level + 1, counters.end(), 0);
        EntryFiles files;
        files.number = OutlineNumber(counters);
        if (level == 0) {
            ++topLevel;
            images = sounds = 1;
            // Only top-level entries get an area picture; the second one gets "_002.jpg" here and
            // the base in front of it later.
            files.areaImage = Name(std::string(), topLevel, kImageExtension);
        }
        switch (entry.GetItem().GetKind()) {
        case kAnoKindImage: files.attachment = Name(std::string(), topLevel, images++, kImageExtension); break;
        case kAnoKindSound: files.attachment = Name(std::string(), topLevel, sounds++, kSoundExtension); break;
        default: break;
        }
        // Ends such as "_001.jpg" (8 characters) or "_001_002.wav" (12) decide how much room the
        // base must leave.
        longestEnd = std::max({longestEnd, files.areaImage.size(), files.attachment.size()});
        m_files.push_back(std::move(files));
    }
    const std::string base = m_title.empty() ? std::string(kUntitledBase) : m_title;
    // The base is cut so that it plus the longest end fit the folder's name limit. An empty title
    // passes IsUsableTitle and falls back to "ANO".
    m_base = FitFileNamePart(base, longestEnd, GetFileNameLimit(m_folder));
    // The base is added only now, once it is known. The page and main picture names are built from
    // m_base on demand and need no prefix.
    for (EntryFiles& files : m_files)
        for (std::string* name : {&files.areaImage, &files.attachment})
            if (!name->empty())
                name->insert(0, m_base);
}

CSaveContentsDlog::~CSaveContentsDlog()
{
    // The job reads the members: it ends before they go.
    GetJob().Cancel();
    GetJob().Join();
}

bool CSaveContentsDlog::IsUsableTitle(const std::string& title)
{
    // Only the character test applies; an empty title passes.
    return !HasInvalidFileNameChar(title);
}

std::string CSaveContentsDlog::GetPageName() const
{
    return m_base + "." + kPageExtension;
}

std::string CSaveContentsDlog::GetMainImageName() const
{
    // The main picture always takes index 0 ("Trip_000.jpg"), and area pictures start at 1, so
    // their names never collide.
    return Name(m_base, 0, kImageExtension);
}

std::vector<std::string> CSaveContentsDlog::GetAllFileNames() const
{
    // This is the order of GetAllFileNames, not the order of writing: the job writes the page
    // last.
    std::vector<std::string> names{GetPageName(), GetMainImageName()};
    for (const EntryFiles& files : m_files) {
        for (const std::string* name : {&files.areaImage, &files.attachment})
            if (!name->empty())
                names.push_back(*name);
    }
    return names;
}

std::string CSaveContentsDlog::PathOf(const std::string& name) const
{
    return JoinPath(m_folder, name);
}

bool CSaveContentsDlog::ConfirmOverwrite()
{
    QWidget* owner = parentWidget();
    // The title is checked first, so no path built from an unusable title is ever probed.
    if (!IsUsableTitle(m_title)) {
        AfxMessageBox(kBadNameString, MB_OK | MB_ICONEXCLAMATION, {}, owner);
        return false;
    }
    bool anyExists = false;
    for (const std::string& name : GetAllFileNames()) {
        const std::string path = PathOf(name);
        std::error_code ec;
        // symlink_status looks at the name itself, so a link whose target is gone still counts as
        // present. An error leaves the status "not found" and the name is skipped.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            continue;
        // The first file that cannot be written stops the check at once, before any question is
        // asked.
        if (WarnIfReadOnly(path, owner))
            return false;
        anyExists = true;
    }
    // One question covers all existing files; with none, the check passes silently.
    return !anyExists || AfxMessageBox(kReplaceString, MB_OKCANCEL | MB_ICONQUESTION, {}, owner) == IDOK;
}

void CSaveContentsDlog::OnShowWindow(bool show)
{
    // Cancel is enabled each time the dialog appears, before the base class handles the showing.
    if (show)
        EnableDlgItem(IDCANCEL, true);
    CProgressDlog::OnShowWindow(show);
}

void CSaveContentsDlog::Fail(ExportFailureReport report)
{
    // Only the first stop records a report. After a user cancel, m_failure stays empty, and later
    // failures are dropped.
    if (CancelIfClear())
        m_failure = std::move(report);
}

void CSaveContentsDlog::Run()
{
    // The title names files: one that would lead out of the folder writes nothing.
    if (!IsUsableTitle(m_title)) {
        Fail({kBadNameString, {}});
        return;
    }
    std::ostringstream page;
    // The footer is written only when every file was written. A page that stopped early is still
    // stored, without it.
    if (WritePage(page))
        WriteHtmlFooter(page);
    StorePage(page.str());
}

bool CSaveContentsDlog::WritePage(std::ostream& out)
{
    // One step for the main picture and one per entry: with 3 entries the bar moves 0, 1, 2, 3, 4
    // of 4.
    const int range = static_cast<int>(m_entries.size()) + 1;
    SetBar(0, range, true);
    WriteHtmlHeader(out, std::string());
    // Each piece joins the page only once its files are written.
    std::ostringstream piece;
    const std::string mainName = GetMainImageName();
    WriteText(piece, mainName);
    WriteHtmlBreak(piece);
    WriteHtmlImage(piece, kHere, mainName);
    WriteHtmlBreak(piece);
    if (!ExportJpeg(m_mainImage, mainName))
        return false;
    out << piece.str();
    WriteHtmlRule(out);
    SetBar(1, range, true);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Cancel is checked before each entry. The final check catches a cancel made during the
        // last one.
        if (IsCancelled())
            return false;
        if (!WriteEntry(out, m_entries[i], m_files[i]))
            return false;
        // The position is i+2 because position 1 was taken by the main picture.
        SetBar(static_cast<int>(i) + 2, range, true);
    }
    return !IsCancelled();
}

bool CSaveContentsDlog::WriteEntry(std::ostream& out, const CAnoEntry& entry, const EntryFiles& files)
{
    const CAnoItem& item = entry.GetItem();
    std::ostringstream piece;
    if (!files.areaImage.empty()) {
        WriteText(piece, files.areaImage);
        WriteHtmlBreak(piece);
        WriteHtmlImage(piece, kHere, files.areaImage);
        WriteHtmlBreak(piece);
        CImageBuffer area;
        // The area is cut from the main image by the annotation's rectangle; a failed cut is
        // reported as a write failure.
        if (!area.CreateFromRect(m_mainImage, item.GetArea().GetRect())) {
            Fail({kWriteFailedString, {}});
            return false;
        }
        if (!ExportJpeg(area, files.areaImage))
            return false;
        // The area picture stays even when the annotation's own file fails: the page shows it.
        out << piece.str();
        // The piece is emptied after being flushed, so the part for the annotation's kind starts
        // clean.
        piece.str(std::string());
    }
    switch (item.GetKind()) {
    case kAnoKindText:
        WriteText(piece, files.number + " ");
        WriteLines(piece, item.GetText());
        WriteHtmlBreak(piece);
        break;
    case kAnoKindImage:
        WriteText(piece, files.number + " " + files.attachment);
        WriteHtmlBreak(piece);
        WriteLines(piece, item.GetText());
        WriteHtmlBreak(piece);
        WriteHtmlImage(piece, kHere, files.attachment);
        WriteHtmlBreak(piece);
        // On a failed attachment the entry's text and link are dropped, and no rule follows its
        // area picture.
        if (!WriteAttachment(item, files.attachment))
            return false;
        break;
    case kAnoKindSound:
        WriteHtmlLink(piece, kHere, files.attachment, files.number + " " + files.attachment);
        WriteHtmlBreak(piece);
        WriteLines(piece, item.GetText());
        WriteHtmlBreak(piece);
        if (!WriteAttachment(item, files.attachment))
            return false;
        break;
    // Other kinds add nothing but the rule, after the area picture if there is one.
    default:
        break;
    }
    out << piece.str();
    WriteHtmlRule(out);
    return true;
}

bool CSaveContentsDlog::ExportJpeg(CImageBuffer& image, const std::string& name)
{
    const std::string path = PathOf(name);
    // The old file is removed first, so that a stale picture never remains under a name the page
    // links.
    if (!DeleteFileIfExists(path)) {
        Fail({kWriteFailedString, {}});
        return false;
    }
    try {
        CExporterHost host(m_pattern.c_str());
        host.Export(path, image, nullptr, 0, nullptr, 0, nullptr, 0, 1);
    } catch (...) {
        Fail(DescribeExportFailure(std::current_exception()));
        DeleteFileIfExists(path);
        return false;
    }
    return true;
}

bool CSaveContentsDlog::WriteAttachment(const CAnoItem& item, const std::string& name)
{
    const std::string path = PathOf(name);
    CFile file;
    if (!CreateNewFile(file, path)) {
        Fail({kWriteFailedString, {}});
        return false;
    }
    // An export that returns false without throwing gets the generic write-failed report; an
    // exception replaces it with its own description.
    ExportFailureReport failure{kWriteFailedString, {}};
    bool written = false;
    try {
        written = item.ExportAttachment(file);
        // Close may throw as well, and is then treated like a failed export.
        if (written)
            file.Close();
    } catch (...) {
        failure = DescribeExportFailure(std::current_exception());
        written = false;
    }
    if (!written) {
        file.Abort();
        DeleteFileIfExists(path);
        Fail(std::move(failure));
    }
    return written;
}

void CSaveContentsDlog::StorePage(const std::string& html)
{
    const std::string path = PathOf(GetPageName());
    CFile file;
    // This runs even after a cancel or a failure, so the part composed so far is kept.
    if (!CreateNewFile(file, path)) {
        Fail({kWriteFailedString, {}});
        return;
    }
    try {
        // The whole page goes out in one write. On an exception the file is aborted and removed,
        // then the failure is reported.
        file.Write(html.data(), static_cast<UINT>(html.size()));
        file.Close();
    } catch (...) {
        file.Abort();
        // A page cut short is no page.
        DeleteFileIfExists(path);
        Fail(DescribeExportFailure(std::current_exception()));
    }
}

void CSaveContentsDlog::OnJobEnded()
{
    // m_failure holds at most the first report, because Fail drops later ones.
    ShowExportFailure(m_failure, parentWidget());
}

bool ExportDocumentContents(QWidget* parent, CImageBuffer& mainImage, const std::string& pathName,
                            const std::string& title, const CAnoEntryArray& entries)
{
    std::string pathBase;
    GetFileNamePart(pathName, pathBase, false);
    // Both the name part of the document path and the title are checked.
    if (!CSaveContentsDlog::IsUsableTitle(pathBase) || !CSaveContentsDlog::IsUsableTitle(title)) {
        AfxMessageBox(kBadNameString, MB_OK | MB_ICONEXCLAMATION, {}, parent);
        return false;
    }
    std::string folder = LastContentsFolder();
    int quality = 100;
    // This is the narrow form (showOptions false) with JPEG as the only type. The quality written
    // back on OK is not used.
    CFolderSelectDlog chooser({"JPEG"}, 0, &quality, 24, &folder, false, false, parent);
    if (chooser.DoModal() != IDOK)
        return false;
    // The folder is remembered only when the folder dialog is accepted.
    LastContentsFolder() = folder;
    CSaveContentsDlog dialog(parent, mainImage, title, entries, folder);
    if (!dialog.ConfirmOverwrite())
        return false;
    dialog.DoModal();
    // HasFailed is IsCancelled, so a cancel by the user also returns false.
    return !dialog.HasFailed();
}
