/*
 * Exercises the annotated-photo document through a fake view, driving its open, save, save-as and
 * mail-copy paths and checking what reaches the view, the file on disk and the message box. The
 * fixture points the registry roots at a scratch folder and registers the program's string tables.
 * It swaps the message box for a recorder that answers with m_answer, and the save-as dialog for a
 * chooser that records the title and proposed name and answers with m_choice. FakeView makes
 * pictures instead of decoding files and records each main and parent load, so tests can assert
 * which paths the document asked for.
 */
#include "core/app/APhotoDoc.h"

#include "core/AppSettings.h"
#include "core/app/APhotoDocView.h"
#include "media/image/ImageType.h"
#include "media/util/ProfileSettings.h"
#include "media/sound/WaveRiff.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/system/CodePage.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"
#include "resources/VelostraPI/ResourceIds.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The text the program shows for a message id (its own table, as the program registers it).
std::string Text(UINT id)
{
    // Assertions compare against the registered table, so they keep holding if the wording of a
    // message changes.
    return LoadStringResource(id);
}

// Each byte gets x * 7 + y truncated to 8 bits, giving a fixed, non-uniform pattern; for example
// row 1, byte 2 holds 15. A row spans 3 * width bytes because BGR24 stores three bytes per pixel.
void MakePicture(CImageBuffer& picture, int width, int height)
{
    picture.Create(0, SIZE{width, height}, kImageTypeBgr24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3 * width; ++x)
            picture.GetRowPointer(y)[x] = static_cast<uint8_t>(x * 7 + y);
}

// An invalid source frees the target, so an empty picture stays empty on both sides; otherwise the
// target is rebuilt with the source's size, type, row order, bits and palette.
void CopyPicture(CImageBuffer& to, const CImageBuffer& from)
{
    if (!from.IsValid()) {
        to.Free();
        return;
    }
    to.Create(0, SIZE{from.GetWidth(), from.GetHeight()}, from.GetImageType(), from.GetBottomUp(), from.GetBits(),
              from.GetPaletteData());
}

// The view: holds a main picture and the outline, as the annotation view would.
class FakeView : public IAPhotoDocView {
public:
    // Only the file's existence matters: its bytes are never read and a fixed 64x48 picture is
    // used, which lets the description test use placeholder text as JPG files. The path is
    // recorded only when the load succeeds.
    bool LoadMainPicture(const std::string& path, int32_t) override
    {
        if (!fs::exists(path))
            return false;
        MakePicture(picture, 64, 48);
        mainLoads.push_back(path);
        return true;
    }
    // A linked picture becomes a fixed 32x24 image, and a missing file returns false; the
    // description test relies on this to see the missing link drop out.
    bool LoadPicture(const std::string& path, int32_t, CImageBuffer& out) override
    {
        if (!fs::exists(path))
            return false;
        MakePicture(out, 32, 24);
        return true;
    }
    bool LoadParentImage(const std::string& path) override
    {
        // Every request is recorded, failing ones included, before the result is reported.
        parentLoads.push_back(path);
        return fs::exists(path);
    }
    void SetMainPictureName(const std::string& n) override { name = n; }
    // TakeContent and FillContent copy the same three things in opposite directions, so a save
    // followed by an open gives back the picture, name and entries.
    void TakeContent(CAPhotoContent& content) override
    {
        CopyPicture(picture, content.GetMainImage());
        name = content.GetMainPictureName();
        entries = content.GetEntries();
    }
    void FillContent(CAPhotoContent& content) override
    {
        CopyPicture(content.GetMainImage(), picture);
        content.SetMainPictureName(name);
        content.GetEntries() = entries;
    }
    // Items appended this way always sit at level 0.
    void AppendTopLevelItem(const CAnoItem& item) override { entries.emplace_back(0, item); }
    void SetReadOnlyDisplay(int32_t value) override { readOnlyDisplay = value; }
    void ClearContent() override
    {
        entries.clear();
        picture.Free();
    }
    bool CanCloseView() override { return true; }
    std::string GetViewTitle() const override { return name; }

    CImageBuffer picture;
    std::string name;
    CAnoEntryArray entries;
    // -1 means the document never told the view its read-only state, so tests can tell "never set"
    // apart from 0.
    int32_t readOnlyDisplay = -1;
    std::vector<std::string> mainLoads;
    std::vector<std::string> parentLoads;
};

class APhotoDocTest : public ::testing::Test {
protected:
    // m_scratch is declared before m_user and m_machine, so its folder exists when they are built
    // from its path; reordering the members would break this.
    APhotoDocTest()
        : m_user(registry::kUserDirVariable, m_scratch / "registry"),
          m_machine(registry::kMachineDirVariable, m_scratch / "machine")
    {
        RegisterFrameworkStrings();
        RegisterResourceModule(VelostraPIResources());
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
        // The machine-side HomePath points at the build's bin folder.
        registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVPI", "HomePath",
                              std::string(PVX_BINARY_DIR) + "/bin");
        // The document falls back to this user name for annotations that carry no author of their
        // own.
        GetAppSettings().userName = "山田";
        // The previous service is kept so the destructor can restore it for later tests.
        m_previous = SetMessageBoxService([this](const MessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return m_answer;
        });
        m_doc.SetPhotoView(&m_view);
        // Returning an empty optional acts as cancelling the dialog.
        m_doc.SetSaveAsChooser([this](const std::string& title, const std::string& proposed) {
            m_proposed = proposed;
            m_saveTitle = title;
            return m_choice;
        });
    }
    ~APhotoDocTest() override
    {
        SetMessageBoxService(m_previous);
        UnregisterResourceModule(VelostraPIResources());
    }

    std::string MakeJpeg(const std::string& name, int width, int height)
    {
        const std::string path = m_scratch / name;
        // A failed conversion is reported but the path is still returned, so the test goes on and
        // fails later where the file is opened.
        EXPECT_EQ(RunCommand({"convert", "-size", std::to_string(width) + "x" + std::to_string(height), "plasma:fractal", path})
                      .status,
                  0);
        return path;
    }

    // A document with one annotation, saved with the doc's own save-as.
    std::string SaveNewDocument(const std::string& name, bool readOnly = false)
    {
        // The document is reset first, then the fake view is filled directly, because the document
        // takes what it saves from its view.
        m_doc.OnNewDocument();
        MakePicture(m_view.picture, 64, 48);
        m_view.name = "旅行";
        m_view.entries = {CAnoEntry(0, CAnoItem(kAnoKindText, "作者", CAnoItem::GetLocalTime(),
                                                CAnoArea(RECT{1, 2, 30, 40}, 1)))};
        m_view.entries[0].GetItem().SetTextAnnotation("注釈 <1>");
        // The empty path passed to DoSave makes the document ask the chooser, which answers with
        // this name and read-only flag.
        m_choice = CAPhotoDoc::SaveChoice{m_scratch / name, readOnly};
        // Without the modified flag there would be nothing to save.
        m_doc.SetModifiedFlag(true);
        EXPECT_TRUE(m_doc.DoSave(std::string()));
        return m_scratch / name;
    }

    ScratchFolder m_scratch;
    ScopedEnv m_user;
    ScopedEnv m_machine;
    FakeView m_view;
    CAPhotoDoc m_doc;
    MessageBoxService m_previous;
    std::vector<std::string> m_messages;
    int m_answer = IDOK;
    std::optional<CAPhotoDoc::SaveChoice> m_choice;
    std::string m_proposed;
    std::string m_saveTitle;
};

TEST_F(APhotoDocTest, SaveAsThenOpenAgain)
{
    const std::string path = SaveNewDocument("文書.pvx");
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(m_saveTitle.empty());
    EXPECT_EQ(m_saveTitle, Text(kStrSaveAsTitle));
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_EQ(m_doc.GetPathName(), path);
    EXPECT_EQ(m_doc.GetTitle(), "文書.pvx");
    // An ordinary save tells the view it is not read-only (0), not just leaves it unset.
    EXPECT_EQ(m_view.readOnlyDisplay, 0);

    FakeView view;
    CAPhotoDoc again;
    again.SetPhotoView(&view);
    ASSERT_TRUE(again.OnOpenDocument(path));
    // The path is set after opening, in the same order a document framework would use.
    again.SetPathName(path);
    EXPECT_FALSE(again.IsModified());
    EXPECT_EQ(again.GetPathName(), path);
    EXPECT_EQ(view.name, "旅行");
    ASSERT_EQ(view.entries.size(), 1u);
    EXPECT_EQ(view.entries[0].GetItem().GetText(), "注釈 <1>");
    EXPECT_EQ(view.entries[0].GetItem().GetAuthor(), "作者");
    EXPECT_EQ(view.picture.GetWidth(), 64);
    EXPECT_FALSE(again.IsReadOnly());

    // Cancelling the save question leaves everything as it was.
    m_choice.reset();
    // With m_choice empty the chooser cancels, so the save fails and the document stays modified.
    m_doc.SetModifiedFlag(true);
    EXPECT_FALSE(m_doc.DoSave(std::string()));
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(APhotoDocTest, ReadOnlyDocuments)
{
    // Declining the read-only question abandons the save.
    m_answer = IDCANCEL;
    m_choice = CAPhotoDoc::SaveChoice{m_scratch / "ro.pvx", true};
    m_doc.SetModifiedFlag(true);
    EXPECT_FALSE(m_doc.DoSave(std::string()));
    EXPECT_FALSE(fs::exists(m_scratch / "ro.pvx"));
    EXPECT_EQ(m_messages, std::vector<std::string>{Text(kMsgSaveReadOnly)});

    // A read-only save that fails (its folder is missing) writes nothing, so the document
    // stays editable.
    m_answer = IDOK;
    m_messages.clear();
    m_choice = CAPhotoDoc::SaveChoice{m_scratch / "missing/ro.pvx", true};
    EXPECT_FALSE(m_doc.DoSave(std::string()));
    // Both messages appear in order: the read-only question first, then the save failure.
    EXPECT_EQ(m_messages, (std::vector<std::string>{Text(kMsgSaveReadOnly), Text(AFX_IDP_FAILED_TO_SAVE_DOC)}));
    EXPECT_FALSE(m_doc.IsReadOnly());
    EXPECT_NE(m_view.readOnlyDisplay, 1);
    // Clearing and setting the flag again shows the document still accepts changes after the
    // failed read-only save.
    m_doc.SetModifiedFlag(false);
    m_doc.SetModifiedFlag(true);
    EXPECT_TRUE(m_doc.IsModified());

    const std::string path = SaveNewDocument("ro.pvx", true);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(m_view.readOnlyDisplay, 1);

    FakeView view;
    CAPhotoDoc doc;
    doc.SetPhotoView(&view);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_TRUE(doc.IsReadOnly());
    EXPECT_EQ(view.readOnlyDisplay, 1);
    // A read-only document ignores the modified flag.
    doc.SetModifiedFlag(true); // never marked modified
    EXPECT_FALSE(doc.IsModified());
    // The refusal happens before the view is asked to load anything, which the empty mainLoads
    // confirms.
    EXPECT_FALSE(doc.OpenFile(MakeJpeg("a.jpg", 100, 80))); // editing refused
    EXPECT_TRUE(view.mainLoads.empty());

    // A new document after it is an ordinary one again.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_FALSE(doc.IsReadOnly());
    doc.SetModifiedFlag(true);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(APhotoDocTest, FailedSavesKeepTheOldFileAndAreReported)
{
    const std::string path = SaveNewDocument("keep.pvx");
    const std::string before = ScratchFolder::ReadFile(path);
    m_view.entries.clear(); // a change that must not reach the file

    // A read-only file (no write permission) is not replaced, even by root.
    ::chmod(path.c_str(), 0444);
    m_messages.clear();
    EXPECT_FALSE(m_doc.DoSave(path));
    EXPECT_EQ(m_messages, std::vector<std::string>{Text(AFX_IDP_FAILED_TO_SAVE_DOC)});
    EXPECT_EQ(ScratchFolder::ReadFile(path), before);
    ::chmod(path.c_str(), 0644);

    // A folder that can't be written.
    ::chmod(m_scratch.Path().c_str(), 0500);
    // This block runs only when the process really cannot write the folder, since some processes
    // keep write access despite the mode.
    if (::access(m_scratch.Path().c_str(), W_OK) != 0) {
        m_messages.clear();
        EXPECT_FALSE(m_doc.DoSave(path));
        EXPECT_EQ(m_messages, std::vector<std::string>{Text(AFX_IDP_FAILED_TO_SAVE_DOC)});
        EXPECT_EQ(ScratchFolder::ReadFile(path), before);
    }
    ::chmod(m_scratch.Path().c_str(), 0700);

    // A full disk: the file size limit stops the write part way.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored so that going past the size limit makes the write fail instead of ending
    // the process.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 512 bytes is far below the 400 * 300 * 3 = 360000 bytes of picture data, so the write stops
    // part way.
    small.rlim_cur = 512;
    ::setrlimit(RLIMIT_FSIZE, &small);
    m_messages.clear();
    MakePicture(m_view.picture, 400, 300);
    const bool saved = m_doc.DoSave(path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(m_messages, std::vector<std::string>{Text(AFX_IDP_FAILED_TO_SAVE_DOC)});
    EXPECT_EQ(ScratchFolder::ReadFile(path), before);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(m_scratch.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    // Only the original document may remain as a regular file in the scratch folder.
    EXPECT_EQ(files, 1u); // no temporary file left behind
}

TEST_F(APhotoDocTest, DecliningTheOverwriteQuestionLeavesTheFile)
{
    const std::string path = SaveNewDocument("doc.pvx");
    const auto before = ScratchFolder::ReadFile(path);
    m_view.name = "changed";
    m_answer = IDCANCEL;
    m_messages.clear();
    // Declining the overwrite question must leave the file's bytes untouched; the OK answer that
    // follows writes the changed name.
    m_doc.SaveWithOverwriteCheck();
    EXPECT_EQ(m_messages, std::vector<std::string>{Text(kMsgConfirmOverwrite)});
    EXPECT_EQ(ScratchFolder::ReadFile(path), before);
    m_answer = IDOK;
    m_doc.SaveWithOverwriteCheck();
    EXPECT_NE(ScratchFolder::ReadFile(path), before);
}

TEST_F(APhotoDocTest, PicturesOpenAsDocumentsAndThenAsParentImages)
{
    const std::string first = MakeJpeg("写真 1.jpg", 120, 90);
    const std::string second = MakeJpeg("second.jpg", 100, 100);
    // Opening a picture starts an unsaved, modified document with state 1, titled by the file name
    // without its extension.
    ASSERT_TRUE(m_doc.OpenFile(first));
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(m_doc.GetImageState(), 1);
    EXPECT_EQ(m_doc.GetPicturePath(), first);
    EXPECT_EQ(m_doc.GetPathName(), ""); // saving asks for a name
    EXPECT_EQ(m_doc.GetTitle(), "写真 1");
    EXPECT_EQ(m_view.name, "写真 1");

    // A second picture is loaded as the parent image, state 2, and does not replace the main
    // picture.
    ASSERT_TRUE(m_doc.OpenFile(second));
    EXPECT_EQ(m_doc.GetImageState(), 2);
    EXPECT_EQ(m_view.parentLoads, std::vector<std::string>{second});
    EXPECT_EQ(m_view.mainLoads, std::vector<std::string>{first});

    // Save as proposes the picture's name as a document.
    m_choice.reset();
    m_doc.DoSave(std::string());
    // The proposed name is the picture's stem with the document extension, in the scratch folder.
    EXPECT_EQ(m_proposed, m_scratch / "写真 1.pvx");

    // Sizes out of range and files no importer reads.
    m_messages.clear();
    // A width of 3841 is out of range and is reported as an unsupported size.
    EXPECT_FALSE(m_doc.OpenFile(MakeJpeg("wide.jpg", 3841, 10)));
    const std::string text = m_scratch / "note.txt";
    ScratchFolder::WriteFile(text, "text");
    // Both calls report the unsupported file, yet only the call with false returns false, as the
    // three collected messages show.
    EXPECT_TRUE(m_doc.OpenFileChecked(text, true, 1));
    EXPECT_FALSE(m_doc.OpenFileChecked(text, false, 1));
    EXPECT_EQ(m_messages, (std::vector<std::string>{Text(kMsgUnsupportedSize), Text(kMsgUnsupportedFile), Text(kMsgUnsupportedFile)}));
}

TEST_F(APhotoDocTest, VersionOneDocumentsShowTheCurrentUserAsAuthor)
{
    const std::string fixture = std::string(PVX_SOURCE_DIR) + "/tests/fixtures/pvx/v1.0.pvx";
    // Entries from a version 1.0 document show the configured user as author; the version 1.1
    // document below keeps its stored author.
    ASSERT_TRUE(m_doc.OnOpenDocument(fixture));
    ASSERT_FALSE(m_view.entries.empty());
    for (const CAnoEntry& entry : m_view.entries)
        EXPECT_EQ(entry.GetItem().GetAuthor(), "山田");

    FakeView view;
    CAPhotoDoc later;
    later.SetPhotoView(&view);
    ASSERT_TRUE(later.OnOpenDocument(std::string(PVX_SOURCE_DIR) + "/tests/fixtures/pvx/v1.1.pvx"));
    ASSERT_FALSE(view.entries.empty());
    EXPECT_NE(view.entries[0].GetItem().GetAuthor(), "山田");

    // A file with a bad signature is refused.
    EXPECT_FALSE(later.OnOpenDocument(std::string(PVX_SOURCE_DIR) + "/fuzz/pvx_loader/corpus/pvx-bad-signature.pvx"));
}

TEST_F(APhotoDocTest, DescriptionFilesLoadTheirPictureAndLinks)
{
    const std::string folder = m_scratch / "ANN0001";
    fs::create_directories(folder);
    ScratchFolder::WriteFile(folder + "/MAIN.JPG", "picture");
    ScratchFolder::WriteFile(folder + "/詳細.JPG", "picture");
    // PCM, one channel, 11025 Hz, 11025 bytes per second, one-byte blocks, 8 bits; 128 is the
    // 8-bit midpoint, so the sound is silent.
    const WAVEFORMATEX format{1, 1, 11025, 11025, 1, 8, 0};
    const std::vector<uint8_t> samples(200, 128);
    const std::span<const uint8_t> pieces[] = {samples};
    ScratchFolder::WriteFile(folder + "/声.WAV", *BuildRiffWave(format, pieces));
    const std::string description = folder + "/ANN0001.TXT";
    // The description is stored in CP932 and mixes backslash and slash separators, with links
    // relative to the folder's parent.
    ScratchFolder::WriteFile(description,
                             *Utf8ToCp932("<Annotation mainImage=\"ANN0001\\MAIN.JPG\">"
                                          "<posLink position=\"10 20\" areaSize=\"30 40\">"
                                          "<linkedImg source=\"ANN0001\\詳細.JPG\"/>"
                                          "<linkedImg source=\"ANN0001\\MISSING.JPG\"/>"
                                          "<linkedSnd source=\"ANN0001/声.WAV\"/></posLink></Annotation>"));
    ASSERT_TRUE(m_doc.OpenFile(description));
    EXPECT_EQ(m_view.mainLoads, std::vector<std::string>{folder + "/MAIN.JPG"});
    EXPECT_EQ(m_doc.GetDescriptionPath(), description);
    EXPECT_EQ(m_doc.GetImageState(), 1);
    EXPECT_TRUE(m_doc.IsModified());
    // The missing linked picture is skipped, leaving the image link and the sound link.
    ASSERT_EQ(m_view.entries.size(), 2u); // the missing picture adds nothing
    const CAnoItem& image = m_view.entries[0].GetItem();
    EXPECT_EQ(image.GetKind(), kAnoKindImage);
    EXPECT_EQ(image.GetText(), "詳細");
    EXPECT_EQ(image.GetAuthor(), "山田");
    EXPECT_EQ(image.GetArea().GetShape(), 1);
    // The right edge 40 is position 10 plus width 30.
    EXPECT_EQ(image.GetArea().GetRect().right, 40);
    EXPECT_EQ(m_view.entries[1].GetItem().GetKind(), kAnoKindSound);
    EXPECT_EQ(m_view.entries[1].GetItem().GetText(), "声");
    EXPECT_EQ(m_view.entries[1].GetLevel(), 0);
}

TEST_F(APhotoDocTest, TheReadersDocumentOpensMessageDocumentsOnlyAndNeverChangesOrSaves)
{
    const std::string saved = SaveNewDocument("読む.pvx", true);
    FakeView view;
    // A document built with the reader profile opens only saved documents.
    CAPhotoDoc reader(ProgramProfile::Reader);
    reader.SetPhotoView(&view);
    ASSERT_TRUE(reader.OnOpenDocument(saved));
    ASSERT_EQ(view.entries.size(), 1u);
    EXPECT_EQ(view.entries[0].GetItem().GetText(), "注釈 <1>");
    // The reader shows the read-only flag stored in the file.
    EXPECT_EQ(view.readOnlyDisplay, 1); // the stored flag

    // Pictures and description files are no documents of the reader.
    const std::string picture = MakeJpeg("写真.jpg", 40, 30);
    const std::string description = m_scratch / "ANN0001.TXT";
    ScratchFolder::WriteFile(description, "<Annotation mainImage=\"写真.jpg\"></Annotation>");
    EXPECT_FALSE(reader.OnOpenDocument(picture));
    EXPECT_FALSE(reader.OnOpenDocument(description));
    // Pictures, descriptions and parent images are refused before the view is asked to load them.
    EXPECT_FALSE(reader.AddParentImage(picture));
    EXPECT_TRUE(view.mainLoads.empty());
    EXPECT_TRUE(view.parentLoads.empty());

    // Never modified, so never asked about; nothing to save, save as or mail.
    reader.SetModifiedFlag(true);
    EXPECT_FALSE(reader.IsModified());
    // The same commands stay enabled for the ordinary document m_doc, so the difference comes from
    // the profile.
    for (UINT id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_SEND_MAIL}) {
        EXPECT_FALSE(reader.IsCommandEnabled(id)) << id;
        EXPECT_TRUE(m_doc.IsCommandEnabled(id)) << id;
    }
    // A save reached some other way writes nothing and says it failed.
    const std::string target = m_scratch / "copy.pvx";
    m_messages.clear();
    EXPECT_FALSE(reader.DoSave(target));
    EXPECT_FALSE(reader.SaveMailCopy(target));
    EXPECT_FALSE(fs::exists(target));
    // Each refused save shows one message.
    EXPECT_EQ(m_messages.size(), 2u);
}

TEST_F(APhotoDocTest, MailCopyIsReducedAndLeavesTheDocumentAsItWas)
{
    const std::string path = SaveNewDocument("mail.pvx");
    MakePicture(m_view.picture, 2048, 1536);
    m_doc.SetModifiedFlag(true);
    const std::string copy = m_scratch / "afxcopy.tmp";
    // The mail copy leaves the document modified, with its path unchanged.
    ASSERT_TRUE(m_doc.SaveMailCopy(copy));
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(m_doc.GetPathName(), path);

    FakeView view;
    CAPhotoDoc reduced;
    reduced.SetPhotoView(&view);
    // The copy is opened under a document name, like every other document in these tests.
    fs::rename(copy, m_scratch / "copy.pvx");
    ASSERT_TRUE(reduced.OnOpenDocument(m_scratch / "copy.pvx"));
    // The reduced copy halves 2048x1536 to 1024x768, while the view's own picture keeps its full
    // size.
    EXPECT_EQ(view.picture.GetWidth(), 1024);
    EXPECT_EQ(view.picture.GetHeight(), 768);
    EXPECT_EQ(m_view.picture.GetWidth(), 2048); // the document keeps its size
}

} // namespace
