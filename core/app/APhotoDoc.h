// The message document of the authoring program: one main picture with its annotation
// outline. It decides what kind of file is opened (message document, annotation description,
// or any picture the importers read), keeps the image state and the read-only flag, saves
// through its content, and prepares what mail sends.
#pragma once

#include "core/ProgramProfile.h"
#include "core/format/APhotoContent.h"
#include "platform/gui/Document.h"
#include "platform/system/WinTypes.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class IAPhotoDocView;


// Message and string ids of the document.
inline constexpr UINT kMsgUnsupportedSize = 6260; // "サポート範囲外の画像サイズです"
inline constexpr UINT kMsgUnsupportedFile = 6173; // "サポートされているファイルではありません。"
inline constexpr UINT kMsgConfirmOverwrite = 6269; // "ファイルを上書きしてよろしいですか？"
inline constexpr UINT kMsgSaveReadOnly = 6252; // "読み込み専用モードで保存しますか？"
inline constexpr UINT kMsgFileReadOnly = 6274; // "%s\nこのファイルは読み取り専用です"
inline constexpr UINT kStrSaveAsTitle = 61441; // "名前を付けて保存"
inline constexpr UINT kStrSaveTitle = 61444;
inline constexpr size_t kMaxTitleChars = 64;
// The longest path the system takes, in bytes (without the terminating zero): a limit of 260
// would refuse names Linux takes in any real folder.
inline constexpr size_t kMaxSavePathLength = PATH_MAX - 1;

class CAPhotoDoc : public CDocument {
public:
    // The save question: the chosen path and whether the read-only box was ticked.
    struct SaveChoice {
        std::string path;
        bool readOnly = false;
    };
    using SaveAsChooser = std::function<std::optional<SaveChoice>(const std::string& title,
                                                                  const std::string& proposedPath)>;
    // The mail options question: attach the reader, resize images. Nullopt on Cancel.
    using MailOptionsChooser = std::function<std::optional<std::pair<bool, bool>>(bool attach, bool resize)>;

    // The reader's document opens message documents only and is never modified, saved or
    // mailed: it has no save, save-as or mail command.
    explicit CAPhotoDoc(ProgramProfile profile = ProgramProfile::Authoring);
    ~CAPhotoDoc() override;

    ProgramProfile GetProfile() const { return m_profile; }
    bool IsReader() const { return m_profile == ProgramProfile::Reader; }

    // Replaces the first view as the document's view (tests, and views that are not CViews).
    void SetPhotoView(IAPhotoDocView* view) { m_viewLink = view; }
    IAPhotoDocView* GetPhotoView() const;
    // The question dialogs; the defaults are the framework's file dialog (no read-only box)
    // and "attach nothing, no resize" until the program installs its own.
    void SetSaveAsChooser(SaveAsChooser chooser) { m_chooseSaveAs = std::move(chooser); }
    void SetMailOptionsChooser(MailOptionsChooser chooser) { m_chooseMailOptions = std::move(chooser); }
    // The identifier written into every saved header.
    static void SetDocumentIdentifier(std::string id);

    int32_t GetImageState() const { return m_imageState; }
    void SetImageState(int32_t state) { m_imageState = state; }
    // The content's read-only flag: the one the view, frame, panes and commands ask.
    bool IsReadOnly() const { return m_content.IsReadOnly(); }
    // Ignored while the document is read-only, and always in the reader; clearing always works.
    void SetModifiedFlag(bool modified = true) override;
    void SetReadOnly(bool readOnly);
    void SetReadOnlyView(int32_t value);
    const std::string& GetPicturePath() const { return m_picturePath; }
    const std::string& GetDescriptionPath() const { return m_descriptionPath; }
    CAPhotoContent& GetContent() { return m_content; }

    static bool IsDocumentFile(const std::string& path);

    // Opening from the program (not the framework): see the source for the rules.
    bool OpenFile(const std::string& path);
    bool OpenFileChecked(const std::string& path, bool quiet, int32_t loadMode);
    bool AddParentImage(const std::string& path);

    // Framework steps.
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    void DeleteContents() override;
    bool CanCloseFrame(CFrameWnd* frame) override;
    void SetPathName(std::string path) override;
    bool DoSave(std::string path, bool replace = true) override;
    void SaveWithOverwriteCheck();

    // Mail (command 57612): the save question, the options, then sending.
    void OnFileSendMail();
    void SendMail(bool attachReader, bool resize);

    // The reduced copy that mail attaches, written to `path`; the document keeps its path and
    // modified flag. False when it could not be written.
    bool SaveMailCopy(const std::string& path);

private:
    void ResetState();
    // Throws CArchiveException (or the content's exceptions) on failure.
    void LoadDocument(const std::string& path);
    void LoadPictureFile(const std::string& path);
    void LoadAnnotationDescription(const std::string& path);
    bool AddLinkedAnnotation(int32_t kind, const RECT& area, const std::string& file);
    bool WriteDocument(const std::string& path);
    bool OpenThroughTemplate(const std::string& path);
    std::string GetProposedSavePath() const;

    ProgramProfile m_profile;
    CAPhotoContent m_content;
    int32_t m_imageState = 0;
    int32_t m_mailCopy = 0;
    std::string m_picturePath;
    std::string m_descriptionPath;
    int32_t m_parentLoadMode = 1;
    IAPhotoDocView* m_viewLink = nullptr;
    SaveAsChooser m_chooseSaveAs;
    MailOptionsChooser m_chooseMailOptions;
};
