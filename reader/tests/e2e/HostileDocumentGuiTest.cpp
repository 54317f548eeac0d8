// Both programs on what a hostile or unlucky file system gives them, as a user meets it: a
// document of more annotations than the programs hold, or one whose outline breaks off, opens
// with what could be read, says so once and stays read-only, without a descriptor for every
// picture annotation; so does one with a count or flag damaged, or a picture block that holds
// more than its picture, while counts below 0 that store nothing open whole; under a file-size
// limit (ulimit -f) a save fails as on a full disk instead of ending the program, and an open
// goes on without the picture it cannot store.
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "core/format/tests/DamageSweep.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/Resources.h"
#include "platform/system/Registry.h"
#include "platform/system/testsupport/RunCommand.h"
#include "reader/ReaderApp.h"
#include "resources/VelostraReader/ResourceIds.h"
#include "ui/frames/AnoMainFrame.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/program/ProgramWindows.h"
#include "ui/view/APhotoView.h"

#include <QLabel>
#include <gmock/gmock.h>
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

// A document VelostraPI saved itself: a small photo with a text annotation and a recorded sound
// below it. Its bytes.
std::vector<uint8_t> SaveAnnotatedDocument(ProgramSession& session, const std::string& folder)
{
    const std::string photo = folder + "/pier.jpg";
    const std::string document = folder + "/pier.pvx";
    EXPECT_EQ(RunCommand({"convert", "-seed", "9", "-size", "160x120", "plasma:fractal", photo}).status, 0);
    EXPECT_TRUE(session.OpenFile(photo));
    session.SelectTool(258);
    session.DragOnPicture({{20, 15}, {90, 70}});
    session.TypeAnnotationText("桟橋の朝");
    session.ClickAdd();
    session.ClickCheckBox(1);
    session.RecordSound(300);
    session.ClickAdd();
    EXPECT_EQ(session.CommentPane().GetItemCount(), 2);
    EXPECT_TRUE(session.SaveAs(document));
    const std::vector<char> bytes = Bytes(document);
    return {bytes.begin(), bytes.end()};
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
// authoring program opens it read-only. A document cut inside its tail keeps every annotation and
// is told and read-only too: the flags it stored are lost.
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
        {writeFirst("docs/tail.pvx", whole.size() - 4), 4, true},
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

// One count or flag off (a flipped bit, four bytes overwritten) made the loader read the rest
// from the wrong bytes without a word: a document whose entry count read -1 opened editable and
// empty, and Save rewrote it so; a read-only flag of 256 showed 読み込み専用 while the window took
// edits and a parent image; a picture count grown to swallow the outline opened the picture
// alone, editable (the decoder stops at the picture's end), and Save removed the annotations
// from the disk. Both programs now say once that the rest could not be read, the authoring
// program holds the document read-only everywhere, and the files stay as they were. Counts below
// 0 that store nothing (a thumbnail's -5, the profile's -1) opened read-only without the
// annotations; such a document opens whole and editable, without a word, in both.
TEST(HostileDocument, ADocumentWithACountOrFlagDamagedOpensReadOnlyWithOneMessage)
{
    ScratchFolder scratch;
    fs::create_directories(scratch / "docs");
    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    const std::vector<uint8_t> saved = SaveAnnotatedDocument(session, scratch / "docs");
    CAPhotoContent whole;
    whole.LoadFromBytes(saved);
    ASSERT_EQ(whole.GetEntries().size(), 2u);
    ASSERT_EQ(whole.GetEntries()[1].GetItem().GetKind(), kAnoKindSound);
    const damage::Layout layout = damage::Parse(saved, whole);
    std::vector<uint8_t> behindTail = layout.stream;
    behindTail.push_back(0);
    const std::vector<char> stored = Bytes(std::string(PVX_FIXTURES_DIR) + "/pvx/v1.5.pvx");
    const std::vector<uint8_t> fixture(stored.begin(), stored.end());
    CAPhotoContent fixtureWhole;
    fixtureWhole.LoadFromBytes(fixture);
    const damage::Layout fixtureLayout = damage::Parse(fixture, fixtureWhole);
    const size_t pictureCount = layout.media.front().first - 4;
    // All but the sound's thumbnail count, 0, which is then read as the entry count.
    const int32_t outline = static_cast<int32_t>(layout.profile - 4 - layout.entryCount);
    std::vector<uint8_t> empties = layout.stream;
    for (const auto& [at, value] : {std::pair<size_t, int32_t>{layout.profile - 4, -5}, {layout.profile, -1}}) {
        ASSERT_EQ(layout.IntAt(at), 0); // the sound's thumbnail, the profile
        for (size_t i = 0; i < 4; ++i)
            empties[at + i] = uint8_t(uint32_t(value) >> (8 * i));
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int entries;
        bool damaged = true;
    };
    const Case cases[] = {
        {"count.pvx", layout.WithInt(layout.entryCount, -1), 0},
        {"flag.pvx", layout.WithInt(layout.readOnly, 256), 2},
        {"behind.pvx", layout.Stored(behindTail), 2},
        {"v1.5-count.pvx", fixtureLayout.WithInt(fixtureLayout.entryCount, -1), 0},
        {"swallowed.pvx", layout.WithInt(pictureCount, layout.IntAt(pictureCount) + outline), 0},
        {"empties.pvx", layout.Stored(empties), 2, false},
    };
    const auto pathOf = [&](const Case& c) { return scratch / (std::string("docs/") + c.name); };
    for (const Case& c : cases)
        std::ofstream(pathOf(c), std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));

    const std::string authoringText = LoadStringResource(kCutShort);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pathOf(c);
        session.messages.clear();
        session.AnswerFile(path);
        ASSERT_TRUE(session.Command(314));
        ProgramSession::Pump(50);
        EXPECT_EQ(session.Doc().GetPathName(), path);
        EXPECT_EQ(session.messages, c.damaged ? std::vector<std::string>{authoringText} : std::vector<std::string>{});
        EXPECT_EQ(session.CommentPane().GetItemCount(), c.entries);
        EXPECT_TRUE(session.Doc().GetContent().GetMainImage().IsValid());
        EXPECT_EQ(session.CommentPane().IsOpenReadOnly(), c.damaged);
        EXPECT_EQ(Enabled(session.Frame(), ID_FILE_SAVE), !c.damaged);
        if (!c.damaged)
            continue;
        session.Frame().RefreshStatus();
        EXPECT_EQ(session.Frame().GetStatusPane(2)->text().toStdString(), LoadStringResource(CAnoMainFrame::kReadOnlyText));
        for (UINT id : {UINT(ID_FILE_SAVE), UINT(ID_FILE_SAVE_AS), UINT(ID_ADD_PARENT_IMAGE)})
            EXPECT_FALSE(session.Command(id)) << id;
        EXPECT_FALSE(session.CommentPane().GetDlgItem(2256)->isEnabled()) << "the pane's save button";
        session.Doc().SetModifiedFlag(true);
        EXPECT_FALSE(session.Doc().IsModified());
    }
    session.Quit();
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(pathOf(c)), std::vector<char>(c.bytes.begin(), c.bytes.end())) << c.name;

    const std::string readerText = ReaderString(kCutShort);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenInReader(session, pathOf(c)), c.entries);
        EXPECT_EQ(session.messages, c.damaged ? std::vector<std::string>{readerText} : std::vector<std::string>{});
    }
}

// Every copy of a document VelostraPI saved with one field damaged (four bytes set to 0xFF, or
// one bit flipped, at every offset outside its JPEG and RIFF streams) is refused or loads
// read-only, unless it holds all the whole document does.
TEST(HostileDocument, NoOneFieldDamageOfASavedDocumentLoadsEditableWithLess)
{
    ScratchFolder scratch;
    ProgramSession session(scratch.Path());
    ASSERT_TRUE(session.Start());
    const std::vector<uint8_t> saved = SaveAnnotatedDocument(session, scratch.Path());
    session.Quit();
    size_t loads = 0;
    EXPECT_THAT(damage::SweepOneFieldDamage(saved, &loads), ::testing::IsEmpty());
    EXPECT_GT(loads, 2000u);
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
