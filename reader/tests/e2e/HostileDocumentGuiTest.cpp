// Both programs on what a hostile or unlucky file system gives them, as a user meets it: a
// document of more annotations than the programs hold, or one whose outline breaks off, opens
// with what could be read, says so once and stays read-only, without a descriptor for every
// picture annotation; under a file-size limit (ulimit -f) a save fails as on a full disk
// instead of ending the program, and an open goes on without the picture it cannot store.
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/Resources.h"
#include "platform/system/Registry.h"
#include "reader/ReaderApp.h"
#include "resources/VelostraReader/ResourceIds.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/program/ProgramWindows.h"
#include "ui/view/APhotoView.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr UINT kOutlineCut = 6297;
constexpr UINT kCutShort = 6298;
constexpr UINT kPictureNotOpened = 6049;

// A document with a gradient picture of the size and `images` picture annotations.
std::string MakeDocument(const std::string& path, SIZE size, int images)
{
    CAPhotoContent content;
    CImageBuffer& picture = content.GetMainImage();
    EXPECT_TRUE(picture.Create(kStorageHeap, size, kImageTypeBgr24));
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            std::fill_n(picture.GetRowPointer(y) + 3 * x, 3, uint8_t((x + y) * 255 / (size.cx + size.cy)));
    CImageBuffer small;
    EXPECT_TRUE(small.Create(kStorageHeap, SIZE{64, 48}, kImageTypeBgr24));
    small.Fill(90);
    CAnoItem image(kAnoKindImage, "author", CAnoItem::GetLocalTime(), CAnoArea(RECT{4, 4, 40, 40}, kAnoShapeRect));
    EXPECT_TRUE(image.SetImage("/photos/detail.jpg", small));
    for (int i = 0; i < images; ++i)
        content.GetEntries().emplace_back(0, image);
    content.SaveToFile(path);
    return path;
}

std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t OpenDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

bool Enabled(CFrameWnd& frame, UINT id)
{
    return frame.IsCommandEnabled(id);
}

// The reader's own text of a message.
std::string ReaderString(UINT id)
{
    for (const StringResource& row : VelostraReaderResources()->strings)
        if (row.id == id)
            return row.text;
    return {};
}

// The reader started on a document and ended again: the entries its outline showed; the
// messages it gave on the way are in `session.messages`.
int OpenInReader(ProgramSession& session, const std::string& doc)
{
    session.messages.clear();
    registry::WriteString(HKEY_LOCAL_MACHINE, kReaderRegistryKey, "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
    CReaderApp reader(VelostraReaderResources(), MakeProgramWindows(ProgramProfile::Reader), {doc});
    if (!reader.InitInstance()) {
        ADD_FAILURE() << "the reader did not start";
        return -1;
    }
    ProgramSession::Pump(50);
    auto* frame = dynamic_cast<CAnoMainFrame*>(reader.GetMainWnd());
    auto* view = frame ? dynamic_cast<CAPhotoView*>(frame->GetView()) : nullptr;
    const int entries = view ? view->GetCommentPane()->GetItemCount() : -1;
    if (frame)
        frame->ExecuteCommand(ID_APP_EXIT);
    ProgramSession::Pump();
    reader.ExitInstance();
    return entries;
}

} // namespace

// A document of 300 picture annotations (more than the 256 the programs hold) opened 600
// memory files and, under the usual limit of 1024 open files, soon none could be opened at
// all; a million annotations took minutes before the window showed. Each program now opens
// the first 256 with one message in its own words, read-only so that no save drops the rest.
TEST(HostileDocument, AnOutlineBeyondWhatTheProgramsHoldOpensWithWhatTheyHold)
{
    ScratchFolder scratch;
    fs::create_directories(scratch / "docs");
    const std::string doc = MakeDocument(scratch / "docs/many.pvx", SIZE{320, 240}, 300);
    const std::vector<char> stored = Bytes(doc);

    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    const size_t descriptors = OpenDescriptors();
    session.AnswerFile(doc);
    ASSERT_TRUE(session.Command(314));
    ProgramSession::Pump(50);
    EXPECT_EQ(session.Doc().GetPathName(), doc);
    const std::string authoringText = LoadStringResource(kOutlineCut);
    EXPECT_EQ(session.messages, std::vector<std::string>{authoringText});
    EXPECT_EQ(session.CommentPane().GetItemCount(), 256);
    EXPECT_TRUE(session.CommentPane().IsOpenReadOnly());
    for (UINT id : {UINT(ID_FILE_SAVE), UINT(ID_FILE_SAVE_AS), 307u, 308u})
        EXPECT_FALSE(Enabled(session.Frame(), id)) << id;
    EXPECT_FALSE(session.Doc().IsModified());
    EXPECT_LT(OpenDescriptors(), descriptors + 32) << "a descriptor for every picture annotation";
    session.Quit();
    EXPECT_EQ(Bytes(doc), stored);

    // The reader says it without offering read-only: it never writes.
    EXPECT_EQ(OpenInReader(session, doc), 256);
    const std::string readerText = ReaderString(kOutlineCut);
    EXPECT_NE(readerText, authoringText);
    EXPECT_EQ(session.messages, std::vector<std::string>{readerText});
}

// A document whose outline breaks off (an entry claiming a sound of 2 GB, or the file's last 200
// bytes gone) opened without a word and editable, and Save replaced it with the part that was
// read. Both programs now keep what was read, say once that the rest could not be read, and the
// authoring program opens it read-only. A document cut inside its tail loses no annotation and
// opens as before: editable, without a message.
TEST(HostileDocument, ADocumentWhoseOutlineBreaksOffOpensReadOnlyWithOneMessage)
{
    ScratchFolder scratch;
    fs::create_directories(scratch / "docs");
    const std::string real = MakeDocument(scratch / "docs/real.pvx", SIZE{320, 240}, 4);
    const std::vector<char> whole = Bytes(real);
    const auto writeFirst = [&](const std::string& name, size_t size) {
        std::ofstream(scratch / name, std::ios::binary).write(whole.data(), std::streamsize(size));
        return scratch / name;
    };
    const std::string claim = scratch / "docs/claim.pvx";
    fs::copy_file(std::string(PVX_FIXTURES_DIR) + "/broken/pvx-attachment-claims-2gb.pvx", claim);
    struct Case {
        std::string path;
        int entries;
        bool broken;
    };
    const Case cases[] = {
        {claim, 1, true},
        {writeFirst("docs/cut.pvx", whole.size() - 200), 3, true},
        {writeFirst("docs/tail.pvx", whole.size() - 4), 4, false},
    };
    std::vector<std::vector<char>> stored;
    for (const Case& c : cases)
        stored.push_back(Bytes(c.path));

    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    const std::string authoringText = LoadStringResource(kCutShort);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        session.messages.clear();
        session.AnswerFile(c.path);
        ASSERT_TRUE(session.Command(314));
        ProgramSession::Pump(50);
        EXPECT_EQ(session.Doc().GetPathName(), c.path);
        EXPECT_EQ(session.messages, c.broken ? std::vector<std::string>{authoringText} : std::vector<std::string>{});
        EXPECT_EQ(session.CommentPane().GetItemCount(), c.entries);
        EXPECT_TRUE(session.Doc().GetContent().GetMainImage().IsValid());
        EXPECT_EQ(session.CommentPane().IsOpenReadOnly(), c.broken);
        EXPECT_EQ(Enabled(session.Frame(), ID_FILE_SAVE), !c.broken);
        EXPECT_EQ(Enabled(session.Frame(), ID_FILE_SAVE_AS), !c.broken);
    }
    session.Quit();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Bytes(cases[i].path), stored[i]) << cases[i].path;

    // The reader says it in its own words: it never writes, so it offers no read-only.
    EXPECT_EQ(OpenInReader(session, claim), 1);
    const std::string readerText = ReaderString(kCutShort);
    EXPECT_EQ(readerText + "\n" + "読み込み専用で開きます。", authoringText);
    EXPECT_EQ(session.messages, std::vector<std::string>{readerText});
}

// A document cut inside its picture, or whose picture claims more bytes than the file holds,
// opened editable without its picture, annotations and profile, with the message that the
// picture could not be opened; only the lack of a picture kept Save from emptying the file.
// Both programs now say once that the rest could not be read, the authoring program opens it
// read-only, and the file is left as it was.
TEST(HostileDocument, ADocumentCutInsideItsPictureOpensReadOnlyWithOneMessage)
{
    ScratchFolder scratch;
    fs::create_directories(scratch / "docs");
    const std::vector<char> whole = Bytes(MakeDocument(scratch / "real.pvx", SIZE{320, 240}, 2));
    const std::string cut = scratch / "docs/cut.pvx";
    std::ofstream(cut, std::ios::binary).write(whole.data(), 200);
    const std::string claim = scratch / "docs/claim.pvx";
    fs::copy_file(std::string(PVX_FIXTURES_DIR) + "/broken/pvx-image-count-hides-outline.pvx", claim);
    const std::vector<std::string> docs = {cut, claim};
    std::vector<std::vector<char>> stored;
    for (const std::string& doc : docs)
        stored.push_back(Bytes(doc));

    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    const std::string authoringText = LoadStringResource(kCutShort);
    for (const std::string& doc : docs) {
        SCOPED_TRACE(doc);
        session.messages.clear();
        session.AnswerFile(doc);
        ASSERT_TRUE(session.Command(314));
        ProgramSession::Pump(50);
        EXPECT_EQ(session.Doc().GetPathName(), doc);
        EXPECT_EQ(session.messages, std::vector<std::string>{authoringText});
        EXPECT_FALSE(session.Doc().GetContent().GetMainImage().IsValid());
        EXPECT_EQ(session.CommentPane().GetItemCount(), 0);
        EXPECT_TRUE(session.CommentPane().IsOpenReadOnly());
        for (UINT id : {UINT(ID_FILE_SAVE), UINT(ID_FILE_SAVE_AS)})
            EXPECT_FALSE(session.Command(id)) << id;
    }
    session.Quit();
    for (size_t i = 0; i < docs.size(); ++i)
        EXPECT_EQ(Bytes(docs[i]), stored[i]) << docs[i];

    const std::string readerText = ReaderString(kCutShort);
    for (const std::string& doc : docs) {
        SCOPED_TRACE(doc);
        EXPECT_EQ(OpenInReader(session, doc), 0);
        EXPECT_EQ(session.messages, std::vector<std::string>{readerText});
    }
}

// Under a file-size limit below the document's size, Save ended the program (SIGXFSZ) with the
// user's changes, leaving a partial temporary beside the document; below the picture's size
// even an open did. The limit is set in a child process, which reports what it saw.
TEST(HostileDocument, UnderAFileSizeLimitSavesFailAsOnAFullDiskAndOpensGoOnWithoutThePicture)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchFolder scratch;
    const std::string docs = scratch / "docs";
    fs::create_directories(docs);
    const std::string small = MakeDocument(docs + "/small.pvx", SIZE{320, 240}, 1);
    const std::string large = MakeDocument(docs + "/large.pvx", SIZE{1600, 1200}, 1);
    const std::vector<char> stored = Bytes(small);
    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    session.AnswerFile(small);
    ASSERT_TRUE(session.Command(314));
    ASSERT_TRUE(session.Doc().GetContent().GetMainImage().IsValid());
    session.TypeTitle("夕暮れの港");
    ASSERT_TRUE(session.Doc().IsModified());

    // What the child does under the limit; it ends with 0 when everything held.
    auto underLimit = [&] {
        std::vector<std::string> failures;
        auto check = [&](bool held, const char* what) {
            if (!held)
                failures.push_back(what);
        };
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);

        session.messages.clear();
        session.Command(ID_FILE_SAVE);
        const std::string failed = LoadStringResource(AFX_IDP_FAILED_TO_SAVE_DOC);
        check(std::count(session.messages.begin(), session.messages.end(), failed) == 1, "the save-failed message");
        check(session.Doc().IsModified(), "the document still modified");
        check(session.View().GetTitleText() == "夕暮れの港", "the change kept");
        check(Bytes(small) == stored, "the old file intact");
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(docs))
            ++files;
        check(files == 2, "no temporary left");

        session.Doc().SetModifiedFlag(false);
        session.messages.clear();
        session.AnswerFile(large);
        session.Command(314);
        check(session.Doc().GetPathName() == large, "the document opened");
        check(session.messages == std::vector<std::string>{LoadStringResource(kPictureNotOpened)},
              "one message for the picture");
        check(!session.Doc().GetContent().GetMainImage().IsValid(), "no picture");
        check(session.CommentPane().GetItemCount() == 1, "the annotation");
        for (const std::string& failure : failures)
            std::fprintf(stderr, "not held: %s\n", failure.c_str());
        std::fflush(stderr);
        std::_Exit(failures.empty() ? 0 : 1);
    };
    EXPECT_EXIT(underLimit(), ::testing::ExitedWithCode(0), "");
}
