#include "core/app/APhotoDoc.h"

#include "core/AnoDescription.h"
#include "core/AppSettings.h"
#include "core/MailSend.h"
#include "core/app/APhotoDocView.h"
#include "platform/archive/Exceptions.h"
#include "platform/archive/File.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/View.h"
#include "platform/gui/WaitCursor.h"
#include "platform/system/FileNameLimit.h"

#include <charconv>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string g_documentIdentifier = "Pelora VelostraPI";

// The first `count` characters of a UTF-8 text.
std::string CutChars(const std::string& text, size_t count)
{
    size_t i = 0;
    for (size_t chars = 0; i < text.size() && chars < count; ++chars) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return text.substr(0, i);
}

std::string TitleOf(const std::string& path)
{
    return CutChars(fs::path(path).stem().string(), kMaxTitleChars);
}

// The stored version text as a decimal number, whatever the user's locale.
double VersionNumber(const std::string& version)
{
    double number = 0;
    std::from_chars(version.data(), version.data() + version.size(), number);
    return number;
}

bool IsDescriptionOrDocument(const std::string& path)
{
    return CAPhotoDoc::IsDocumentFile(path) || IsAnoDescriptionFile(path);
}

// The mail flow's view of the document.
class MailAdapter : public MailDocument {
public:
    explicit MailAdapter(CAPhotoDoc& doc) : m_doc(doc) {}
    std::string GetPathName() const override { return m_doc.GetPathName(); }
    bool IsModified() const override { return m_doc.IsModified(); }
    std::string GetTitle() const override
    {
        const IAPhotoDocView* view = m_doc.GetPhotoView();
        return view ? view->GetViewTitle() : m_doc.GetTitle();
    }
    bool SaveMailCopy(const std::string& path) override { return m_doc.SaveMailCopy(path); }
    void ShowMessage(uint32_t id) override { AfxMessageBox(id, MB_OK | MB_ICONEXCLAMATION); }

private:
    CAPhotoDoc& m_doc;
};

} // namespace

CAPhotoDoc::CAPhotoDoc(ProgramProfile profile) : m_profile(profile), m_content(GetCompressionSetting())
{
    if (IsReader()) {
        RemoveCommand(ID_FILE_SAVE);
        RemoveCommand(ID_FILE_SAVE_AS);
        return;
    }
    AddCommand(ID_FILE_SEND_MAIL, [this] { OnFileSendMail(); });
}

CAPhotoDoc::~CAPhotoDoc() = default;

void CAPhotoDoc::SetDocumentIdentifier(std::string id)
{
    g_documentIdentifier = std::move(id);
}

IAPhotoDocView* CAPhotoDoc::GetPhotoView() const
{
    if (m_viewLink)
        return m_viewLink;
    for (CView* view : GetViews())
        if (auto* photo = dynamic_cast<IAPhotoDocView*>(view))
            return photo;
    return nullptr;
}

void CAPhotoDoc::SetModifiedFlag(bool modified)
{
    // The reader changes nothing it could save: a document marked modified there would only
    // ask to be saved by a program that cannot save it.
    if (modified && (IsReadOnly() || IsReader()))
        return;
    CDocument::SetModifiedFlag(modified);
}

void CAPhotoDoc::SetReadOnly(bool readOnly)
{
    m_content.SetReadOnly(readOnly);
    if (IAPhotoDocView* view = GetPhotoView())
        view->SetReadOnlyDisplay(readOnly ? 1 : 0);
}

void CAPhotoDoc::SetReadOnlyView(int32_t value)
{
    m_content.SetReadOnly(true);
    if (IAPhotoDocView* view = GetPhotoView())
        view->SetReadOnlyDisplay(value);
}

bool CAPhotoDoc::IsDocumentFile(const std::string& path)
{
    return IsPVXFile(fs::path(path).filename().string());
}

bool CAPhotoDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    ResetState();
    SetTitle(std::string());
    return true;
}

void CAPhotoDoc::ResetState()
{
    // Nothing of the previous file carries over: above all not its read-only flag, which
    // would refuse every change to the new document.
    m_content.SetReadOnly(false);
    m_content.SetImageState(0);
    m_content.GetEntries().clear();
    m_content.SetMainPictureName(std::string());
    m_imageState = 0;
    m_picturePath.clear();
    m_descriptionPath.clear();
}

void CAPhotoDoc::DeleteContents()
{
    if (IAPhotoDocView* view = GetPhotoView())
        view->ClearContent();
}

bool CAPhotoDoc::CanCloseFrame(CFrameWnd* frame)
{
    IAPhotoDocView* view = GetPhotoView();
    if (!view)
        return true;
    return view->CanCloseView() && CDocument::CanCloseFrame(frame);
}

void CAPhotoDoc::SetPathName(std::string path)
{
    if (IsDocumentFile(path)) {
        CDocument::SetPathName(std::move(path));
        return;
    }
    // A picture or description is no file of this document: saving asks for a name.
    CDocument::SetPathName(std::string());
    SetTitle(TitleOf(path));
}

bool CAPhotoDoc::OpenThroughTemplate(const std::string& path)
{
    if (CDocTemplate* docTemplate = GetDocTemplate())
        return docTemplate->OpenDocumentFile(path) != nullptr;
    // Without a template (tests) the document opens the file itself, as the template would.
    if (!OnOpenDocument(path))
        return false;
    SetPathName(path);
    return true;
}

bool CAPhotoDoc::OpenFile(const std::string& path)
{
    if (IsReadOnly())
        return false;
    if (!IsDescriptionOrDocument(path) && !IsImportableImageFile(path)) {
        AfxMessageBox(kMsgUnsupportedSize, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    bool opened;
    if (IsDocumentFile(path) || m_imageState != 1)
        opened = OpenThroughTemplate(path);
    else
        opened = AddParentImage(path);
    if (opened && !IsDocumentFile(path))
        SetModifiedFlag(true);
    return opened;
}

bool CAPhotoDoc::OpenFileChecked(const std::string& path, bool quiet, int32_t loadMode)
{
    if (!IsDescriptionOrDocument(path)) {
        if (!CanImportFile(path)) {
            AfxMessageBox(kMsgUnsupportedFile, MB_OK | MB_ICONEXCLAMATION);
            return quiet;
        }
        if (!IsImportableImageFile(path)) {
            AfxMessageBox(kMsgUnsupportedSize, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    const int32_t previousMode = m_parentLoadMode;
    m_parentLoadMode = loadMode;
    bool opened;
    if (IsDocumentFile(path) || m_imageState != 1)
        opened = OpenThroughTemplate(path);
    else
        opened = AddParentImage(path);
    m_parentLoadMode = previousMode;
    if (opened && !IsDocumentFile(path))
        SetModifiedFlag(true);
    return opened;
}

bool CAPhotoDoc::AddParentImage(const std::string& path)
{
    // A read-only document never changes: a picture joined to it could be neither saved nor
    // kept, and closing it would drop the join without a question.
    if (IsReader() || IsReadOnly())
        return false;
    IAPhotoDocView* view = GetPhotoView();
    try {
        if (!view || !view->LoadParentImage(path))
            return false;
    } catch (...) {
        // As for an open: whatever failed (the picture, memory, the view) is reported as a
        // failed open here, not left to the command that asked.
        AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    SetModifiedFlag(true);
    m_imageState = 2;
    return true;
}

bool CAPhotoDoc::OnOpenDocument(const std::string& path)
{
    CDocument::OnOpenDocument(path);
    try {
        LoadDocument(path);
    } catch (...) {
        // Whatever failed (the file, memory, the view), the framework reports the failed open;
        // nothing may leave the command that asked for it.
        return false;
    }
    return true;
}

void CAPhotoDoc::LoadDocument(const std::string& path)
{
    m_picturePath.clear();
    m_descriptionPath.clear();
    IAPhotoDocView* view = GetPhotoView();
    if (IsDocumentFile(path)) {
        CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
        m_content.Load(file);
        if (VersionNumber(m_content.GetVersion()) <= 1.0) {
            // Documents of 1.0 kept no author: the current user becomes it.
            for (CAnoEntry& entry : m_content.GetEntries())
                entry.GetItem().SetAuthor(GetAppSettings().userName);
        }
        m_imageState = m_content.GetImageState();
        if (view)
            view->TakeContent(m_content);
    } else if (IsReader()) {
        // The reader opens message documents and nothing else.
        throw CArchiveException(CArchiveException::genericException, path);
    } else if (IsAnoDescriptionFile(path)) {
        LoadAnnotationDescription(path);
        m_descriptionPath = path;
    } else {
        LoadPictureFile(path);
    }
    if (view)
        view->SetReadOnlyDisplay(IsReadOnly() ? 1 : 0);
}

void CAPhotoDoc::LoadPictureFile(const std::string& path)
{
    IAPhotoDocView* view = GetPhotoView();
    if (!view || !view->LoadMainPicture(path, m_parentLoadMode))
        throw CArchiveException(CArchiveException::genericException, path);
    // Read-only goes off first, so that the new picture can be marked modified.
    m_content.SetReadOnly(false);
    SetModifiedFlag(true);
    SetTitle(TitleOf(path));
    view->SetMainPictureName(TitleOf(path));
    m_imageState = 1;
    m_picturePath = path;
}

void CAPhotoDoc::LoadAnnotationDescription(const std::string& path)
{
    CAnoDescReader reader;
    if (!reader.LoadFile(path) || reader.GetMainImagePath().empty())
        throw CArchiveException(CArchiveException::genericException, path);
    LoadPictureFile(reader.GetMainImagePath());
    for (size_t i = 0; i < reader.GetLinkCount(); ++i)
        AddLinkedAnnotation(reader.GetLinkKind(i), reader.GetLinkRect(i), reader.GetLinkPath(i));
}

bool CAPhotoDoc::AddLinkedAnnotation(int32_t kind, const RECT& area, const std::string& file)
{
    IAPhotoDocView* view = GetPhotoView();
    if (!view)
        return false;
    CAnoItem item(kind, GetAppSettings().userName, CAnoItem::GetLocalTime(), CAnoArea(area, 1));
    item.SetText(fs::path(file).stem().string());
    bool loaded;
    if (kind == kAnoKindImage) {
        CImageBuffer picture;
        loaded = view->LoadPicture(file, m_parentLoadMode, picture) && item.SetImage(file, picture);
    } else {
        loaded = item.SetSoundFile(file);
    }
    // A link whose file is missing or unreadable adds no empty annotation.
    if (!loaded)
        return false;
    view->AppendTopLevelItem(item);
    return true;
}

bool CAPhotoDoc::WriteDocument(const std::string& path)
{
    // The reader writes nothing, and says so rather than report a save that never happened.
    if (IsReader())
        return false;
    // A file without write permission is this system's read-only file: it is not replaced,
    // whoever runs the program.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0))
        return false;
    m_content.SetIdentifier(g_documentIdentifier);
    m_content.SetImageState(m_imageState);
    try {
        if (IAPhotoDocView* view = GetPhotoView())
            view->FillContent(m_content);
        if (!m_mailCopy) {
            m_content.SaveToFile(path);
        } else {
            // The document itself keeps its full size.
            CAPhotoContent reduced(m_content);
            reduced.SetIdentifier(g_documentIdentifier);
            reduced.SetImageState(m_imageState);
            reduced.SetReadOnly(IsReadOnly());
            reduced.MakeReducedCopy();
            reduced.SaveToFile(path);
        }
    } catch (...) {
        return false; // reported by the caller, as every failed save
    }
    return true;
}

bool CAPhotoDoc::OnSaveDocument(const std::string& path)
{
    if (!WriteDocument(path))
        return false;
    CDocument::SetModifiedFlag(false);
    return true;
}

std::string CAPhotoDoc::GetProposedSavePath() const
{
    const std::string base = !GetPathName().empty() ? GetPathName() : m_picturePath;
    if (base.empty())
        return GetTitle() + std::string(kDocumentExtension);
    fs::path proposed(base);
    proposed.replace_extension();
    return AppendToFileName(proposed.string(), kDocumentExtension);
}

bool CAPhotoDoc::DoSave(std::string path, bool replace)
{
    // The chosen flag is written into the file; the document takes it only once that worked.
    const bool readOnlyBefore = IsReadOnly();
    if (path.empty()) {
        const std::string title = LoadStringResource(replace ? kStrSaveAsTitle : kStrSaveTitle);
        std::optional<SaveChoice> choice;
        if (m_chooseSaveAs) {
            choice = m_chooseSaveAs(title, GetProposedSavePath());
        } else if (auto chosen = AskFilePath({nullptr, true, title, GetFileFilter(), GetProposedSavePath()})) {
            choice = SaveChoice{*chosen, false};
        }
        if (!choice)
            return false;
        if (choice->readOnly) {
            if (AfxMessageBox(kMsgSaveReadOnly, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
                return false;
        }
        if (choice->path.size() > kMaxSavePathLength)
            return false;
        path = choice->path;
        if (fs::path(path).extension().empty())
            path = AppendToFileName(path, kDocumentExtension);
        if (!ConfirmSaveTarget(choice->path, path, nullptr))
            return false;
        m_content.SetReadOnly(choice->readOnly);
    }
    if (!OnSaveDocument(path)) {
        m_content.SetReadOnly(readOnlyBefore);
        AfxMessageBox(AFX_IDP_FAILED_TO_SAVE_DOC, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (replace)
        SetPathName(path);
    if (IAPhotoDocView* view = GetPhotoView())
        view->SetReadOnlyDisplay(IsReadOnly() ? 1 : 0);
    if (!m_descriptionPath.empty())
        UpdateAllViews(nullptr);
    return true;
}

void CAPhotoDoc::SaveWithOverwriteCheck()
{
    const std::string& path = GetPathName();
    std::error_code ec;
    if (!path.empty() && fs::exists(path, ec) && AfxMessageBox(kMsgConfirmOverwrite, MB_OKCANCEL) != IDOK)
        return;
    DoSave(path);
}

bool CAPhotoDoc::SaveMailCopy(const std::string& path)
{
    const bool wasModified = IsModified();
    m_mailCopy = 1;
    const bool saved = WriteDocument(path);
    m_mailCopy = 0;
    CDocument::SetModifiedFlag(wasModified);
    if (!saved)
        AfxMessageBox(AFX_IDP_FAILED_TO_SAVE_DOC, MB_OK | MB_ICONEXCLAMATION);
    return saved;
}

void CAPhotoDoc::OnFileSendMail()
{
    if (!SaveModified())
        return;
    AppSettings& settings = GetAppSettings();
    std::pair<bool, bool> options{settings.attachPlayer != 0, settings.resizeMailImage != 0};
    if (m_chooseMailOptions) {
        const auto chosen = m_chooseMailOptions(options.first, options.second);
        if (!chosen)
            return;
        options = *chosen;
    }
    settings.attachPlayer = options.first ? 1 : 0;
    settings.resizeMailImage = options.second ? 1 : 0;
    SendMail(options.first, options.second);
}

void CAPhotoDoc::SendMail(bool attachReader, bool resize)
{
    CWaitCursor wait;
    MailAdapter adapter(*this);
    SendDocumentByMail(adapter, attachReader, resize);
}
