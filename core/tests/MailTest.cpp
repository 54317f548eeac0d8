#include "core/MailSend.h"

#include "core/AppSettings.h"
#include "media/util/ProfileSettings.h"
#include "platform/system/Registry.h"
#include "platform/system/StringResource.h"
#include "platform/system/TempFile.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/OtherUser.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/VelostraPIStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A note with a line break and characters that need escaping in a message.
const std::string kMarkupNote = "このメッセージは VelostraReader で見られます。\n& <次の行>";

size_t LineCount(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n')) + 1;
}

// `count` lines from `first` joined again (xdg-email's arguments are read back one a line).
std::string JoinLines(const std::vector<std::string>& lines, size_t first, size_t count)
{
    std::string text;
    for (size_t i = first; i < first + count && i < lines.size(); ++i)
        text += (i == first ? "" : "\n") + lines[i];
    return text;
}

// The document as the mail flow sees it.
class FakeDocument : public MailDocument {
public:
    std::string GetPathName() const override { return path; }
    bool IsModified() const override { return modified; }
    std::string GetTitle() const override { return title; }
    bool SaveMailCopy(const std::string& target) override
    {
        copyPaths.push_back(target);
        if (!saveSucceeds)
            return false;
        ScratchFolder::WriteFile(target, reducedBytes);
        return true;
    }
    void ShowMessage(uint32_t id) override { messages.push_back(id); }

    std::string path;
    bool modified = false;
    std::string title = "旅行の写真";
    std::string reducedBytes = std::string("PVX reduced\0\x01\xff", 15);
    bool saveSucceeds = true;
    std::vector<std::string> copyPaths;
    std::vector<uint32_t> messages;
};

// Fake xdg-email and xdg-open on a PATH of their own: they record their arguments and copy
// what they are given while it exists (the mail program reads files after xdg-email returns,
// so the test also checks the files are still there afterwards).
class MailTest : public ::testing::Test {
protected:
    MailTest()
        : m_tmp("TMPDIR", Make("tmp")), m_path("PATH", Make("bin")),
          m_user(registry::kUserDirVariable, Make("user")),
          m_machine(registry::kMachineDirVariable, Make("machine"))
    {
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
        registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVPI", "HomePath", Make("home"));
        SetStringResolver(&ResolveVelostraPIString);
        fs::create_directories(m_scratch / "received");
    }
    ~MailTest() override
    {
        SetStringResolver(nullptr);
        RemoveMailFolders();
    }

    std::string Make(const std::string& name)
    {
        fs::create_directories(m_scratch / name);
        return m_scratch / name;
    }

    void InstallXdgEmail(int status)
    {
        Script("xdg-email", "printf '%s\\n' \"$@\" > '" + (m_scratch / "email-args") +
                                "'\nwhile [ $# -gt 0 ]; do if [ \"$1\" = --attach ]; then /bin/cp \"$2\" '" +
                                (m_scratch / "received") + "/'; shift; fi; shift; done\nexit " +
                                std::to_string(status));
    }
    void InstallXdgOpen(int status)
    {
        Script("xdg-open", "printf '%s\\n' \"$1\" > '" + (m_scratch / "open-args") + "'\n/bin/cp \"$1\" '" +
                               (m_scratch / "opened.eml") + "'\nexit " + std::to_string(status));
    }
    void Script(const std::string& name, const std::string& body)
    {
        const std::string path = m_scratch / ("bin/" + name);
        ScratchFolder::WriteFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
    }

    std::vector<std::string> Lines(const std::string& name)
    {
        std::vector<std::string> lines;
        std::string text = ScratchFolder::ReadFile(m_scratch / name), line;
        for (char c : text) {
            if (c == '\n')
                lines.push_back(line), line.clear();
            else
                line += c;
        }
        return lines;
    }

    std::string SavedDocument(const std::string& bytes)
    {
        const std::string path = m_scratch / "保存済み.pvx";
        ScratchFolder::WriteFile(path, bytes);
        return path;
    }

    std::vector<std::string> TempFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_scratch / "tmp"))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        return names;
    }

    ScratchFolder m_scratch;
    ScopedEnv m_tmp;
    ScopedEnv m_path;
    ScopedEnv m_user;
    ScopedEnv m_machine;
};

TEST_F(MailTest, SavedUnchangedDocumentIsSentAsItsOwnFile)
{
    InstallXdgEmail(0);
    FakeDocument doc;
    doc.path = SavedDocument("the document");
    EXPECT_EQ(SendDocumentByMail(doc, false, false), MailResult::Success);

    EXPECT_TRUE(doc.copyPaths.empty());
    EXPECT_TRUE(doc.messages.empty());
    const auto args = Lines("email-args");
    const std::string note = LoadResourceString(kStrMailNote);
    ASSERT_FALSE(note.empty());
    const size_t noteLines = LineCount(note);
    ASSERT_EQ(args.size(), 6 + noteLines);
    EXPECT_EQ(args[0], "--utf8");
    EXPECT_EQ(args[1], "--subject");
    EXPECT_EQ(args[2], doc.title);
    EXPECT_EQ(args[3], "--body");
    EXPECT_EQ(JoinLines(args, 4, noteLines), note);
    EXPECT_EQ(args[4 + noteLines], "--attach");
    EXPECT_EQ(fs::path(args[5 + noteLines]).filename().string(), "保存済み.pvx");
    // The attached copy has the document's name and stays for the mail program.
    EXPECT_EQ(ScratchFolder::ReadFile(m_scratch / "received/保存済み.pvx"), "the document");
    EXPECT_EQ(ScratchFolder::ReadFile(doc.path), "the document");
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MailTest, ModifiedOrUnsavedDocumentsGoAsAReducedTemporaryCopy)
{
    InstallXdgEmail(0);
    const struct {
        bool saved;
        bool modified;
        bool resize;
        const char* displayName;
    } cases[] = {
        {true, true, false, "保存済み.pvx"},
        {true, false, true, "保存済み.pvx"},
        {false, false, false, "旅行の写真.pvx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displayName);
        FakeDocument doc;
        if (c.saved)
            doc.path = SavedDocument("full size");
        doc.modified = c.modified;
        EXPECT_EQ(SendDocumentByMail(doc, false, c.resize), MailResult::Success);
        ASSERT_EQ(doc.copyPaths.size(), 1u);
        EXPECT_EQ(fs::path(doc.copyPaths[0]).parent_path(), m_scratch / "tmp");
        EXPECT_EQ(fs::path(doc.copyPaths[0]).filename().string().substr(0, 3), "afx");
        EXPECT_EQ(ScratchFolder::ReadFile(m_scratch / ("received/" + std::string(c.displayName))), doc.reducedBytes);
        EXPECT_TRUE(TempFiles().empty()); // the temporary copy is gone, the mail program has its own
        fs::remove(m_scratch / ("received/" + std::string(c.displayName)));
    }
}

TEST_F(MailTest, ReaderFilesThatExistAreAttached)
{
    InstallXdgEmail(0);
    const std::string reader = Make("home/Reader");
    ScratchFolder::WriteFile(reader + "/EULA.txt", "licence");
    FakeDocument doc;
    doc.path = SavedDocument("doc");
    EXPECT_EQ(SendDocumentByMail(doc, true, false), MailResult::Success);
    auto args = Lines("email-args");
    const std::string note = LoadResourceString(kStrMailNoteWithReader);
    ASSERT_FALSE(note.empty());
    EXPECT_NE(note, LoadResourceString(kStrMailNote));
    EXPECT_EQ(JoinLines(args, 4, LineCount(note)), note);
    EXPECT_EQ(std::count(args.begin(), args.end(), "--attach"), 2);
    EXPECT_EQ(ScratchFolder::ReadFile(m_scratch / "received/EULA.txt"), "licence");

    ScratchFolder::WriteFile(reader + "/VelostraReader", "program");
    EXPECT_EQ(SendDocumentByMail(doc, true, false), MailResult::Success);
    args = Lines("email-args");
    EXPECT_EQ(std::count(args.begin(), args.end(), "--attach"), 3);
    EXPECT_EQ(ScratchFolder::ReadFile(m_scratch / "received/VelostraReader"), "program");
}

// The reader a mail takes along is the program the build put in bin/Reader, sent as it lies
// there: its debug information stays beside it, never in the mail.
TEST_F(MailTest, TheAttachedReaderIsTheBuildsProgramWithoutDebugSections)
{
    registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVPI", "HomePath", PVX_BINARY_DIR "/bin");
    FakeDocument doc;
    doc.path = SavedDocument("doc");
    MailMessage message;
    AddMailAttachments(message, GetMailFileName(doc), doc.path, true);
    const auto& attached = message.GetAttachments();
    const auto reader = std::find_if(attached.begin(), attached.end(),
                                     [](const MailAttachment& a) { return a.displayName == kReaderProgramFile; });
    ASSERT_NE(reader, attached.end()) << "the build's reader program is attached";
    EXPECT_EQ(fs::path(reader->path), fs::path(PVX_BINARY_DIR "/bin/Reader/VelostraReader"));

    // The fixture's PATH holds only its fake mail tools.
    const CommandResult readelf = RunCommand({"/usr/bin/readelf", "-S", "-W", reader->path}, ErrorOutput::Merged);
    const std::string& sections = readelf.output;
    EXPECT_EQ(readelf.status, 0) << sections;
    EXPECT_NE(sections.find(" .text "), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".debug_"), std::string::npos) << sections;
}

// Reads the .eml with Python's email package; prints subject, X-Unsent, body and each
// attachment's name, writing the attachment's bytes to <out>/<index>.
constexpr const char* kEmlReader = R"PY(
import sys, email, email.policy
msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
out = [msg['Subject'], msg['X-Unsent'], msg.get_content_type()]
n = 0
for part in msg.walk():
    if part.is_multipart(): continue
    if part.get_filename() is None:
        out.append('body ' + part.get_content().replace('\n', '|'))
    else:
        open(sys.argv[2] + '/' + str(n), 'wb').write(part.get_payload(decode=True))
        out.append('file ' + part.get_filename()); n += 1
sys.stdout.write('\n'.join(out) + '\n')
)PY";

TEST_F(MailTest, WithoutAMailProgramACompleteMessageIsWrittenAndOpened)
{
    const std::string reader = Make("home/Reader");
    std::string binary;
    for (int i = 0; i < 1000; ++i)
        binary += static_cast<char>(i * 7 % 256);
    ScratchFolder::WriteFile(reader + "/EULA.txt", "licence text\r\n");
    ScratchFolder::WriteFile(reader + "/VelostraReader", binary);
    for (int xdgEmail : {-1, 3}) { // absent, or present without a mail program
        SCOPED_TRACE(xdgEmail);
        fs::remove(m_scratch / "bin/xdg-email");
        if (xdgEmail >= 0)
            InstallXdgEmail(xdgEmail);
        InstallXdgOpen(0);
        FakeDocument doc;
        doc.title = "とても長い件名のメッセージ文書 — 二〇二六年十二月の旅行の写真と注釈 <&>";
        doc.path = SavedDocument(binary + "document");
        CMailLibrary library;
        MailMessage message;
        message.SetSubject(doc.title);
        message.SetNoteText(kMarkupNote);
        AddMailAttachments(message, GetMailFileName(doc), doc.path, true);
        EXPECT_EQ(CallMailSend(doc, library, message), MailResult::Success);
        EXPECT_TRUE(doc.messages.empty());

        const std::string eml = library.GetLastMessageFile();
        ASSERT_FALSE(eml.empty());
        EXPECT_EQ(Lines("open-args"), std::vector<std::string>{eml});
        EXPECT_EQ(fs::path(eml).parent_path(), library.GetLastFolder());
        EXPECT_EQ(fs::status(eml).permissions() & fs::perms::others_read, fs::perms::none);
        const std::string out = Make("parts");
        EXPECT_EQ(PythonOracleOutput(kEmlReader, {eml, out}),
                  doc.title + "\n1\nmultipart/mixed\nbody このメッセージは VelostraReader で見られます。|& <次の行>\n"
                              "file 保存済み.pvx\nfile VelostraReader\nfile EULA.txt\n");
        EXPECT_EQ(ScratchFolder::ReadFile(out + "/0"), binary + "document");
        EXPECT_EQ(ScratchFolder::ReadFile(out + "/1"), binary);
        EXPECT_EQ(ScratchFolder::ReadFile(out + "/2"), "licence text\r\n");
    }
}

TEST_F(MailTest, FailuresShowTheirMessages)
{
    FakeDocument doc;
    doc.path = SavedDocument("doc");

    // Neither xdg-email nor xdg-open: the mail library can't be loaded, nothing is saved.
    doc.modified = true;
    EXPECT_EQ(SendDocumentByMail(doc, false, false), MailResult::Failure);
    EXPECT_EQ(doc.messages, std::vector<uint32_t>{kMsgMailLibraryMissing});
    EXPECT_TRUE(doc.copyPaths.empty());

    // A failed copy ends without a message of its own and leaves no temporary file.
    InstallXdgEmail(0);
    doc.messages.clear();
    doc.saveSucceeds = false;
    EXPECT_EQ(SendDocumentByMail(doc, false, false), MailResult::Failure);
    EXPECT_TRUE(doc.messages.empty());
    EXPECT_FALSE(fs::exists(m_scratch / "email-args"));
    EXPECT_TRUE(TempFiles().empty());

    // The mail program fails: 61842, and no draft file is made instead.
    InstallXdgEmail(4);
    InstallXdgOpen(0);
    doc.modified = false;
    EXPECT_EQ(SendDocumentByMail(doc, false, false), MailResult::Failure);
    EXPECT_EQ(doc.messages, std::vector<uint32_t>{kMsgMailSendFailed});
    EXPECT_FALSE(fs::exists(m_scratch / "open-args"));

    // No mail program and the draft can't be opened either: 61842.
    InstallXdgEmail(3);
    InstallXdgOpen(4);
    doc.messages.clear();
    EXPECT_EQ(SendDocumentByMail(doc, false, false), MailResult::Failure);
    EXPECT_EQ(doc.messages, std::vector<uint32_t>{kMsgMailSendFailed});
    EXPECT_TRUE(fs::exists(m_scratch / "open-args"));
}

TEST_F(MailTest, MailFoldersLastUntilTheProgramEnds)
{
    InstallXdgEmail(0);
    FakeDocument doc;
    doc.path = SavedDocument("doc");
    CMailLibrary library;
    MailMessage message;
    AddMailAttachments(message, "a/../b", doc.path, false); // a display name is only a name
    AddMailAttachments(message, "b", doc.path, false); // two of one name both arrive
    ASSERT_EQ(CallMailSend(doc, library, message), MailResult::Success);
    const std::string folder = library.GetLastFolder();
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(folder + "/a_.._b"));
    EXPECT_TRUE(fs::exists(folder + "/b"));
    EXPECT_EQ(Lines("email-args").size(), 9u);
    RemoveMailFolders();
    EXPECT_FALSE(fs::exists(folder));
}

// What runs that were killed or crashed left goes at a later start: only real folders of this
// user's named as the mail folders are, and none a running program holds (this one's here).
TEST_F(MailTest, LeftMailFoldersOfEndedRunsGoWhatOthersHoldOrOwnStays)
{
    InstallXdgEmail(0);
    FakeDocument doc;
    doc.path = SavedDocument("doc");
    CMailLibrary library;
    MailMessage message;
    AddMailAttachments(message, "b", doc.path, false);
    ASSERT_EQ(CallMailSend(doc, library, message), MailResult::Success);
    const std::string live = library.GetLastFolder();

    const std::string tmp = m_scratch / "tmp";
    // As a killed run leaves it: copies, a numbered subfolder, a link inside to the user's files.
    const auto ended = CreatePrivateTempFolder("Mail");
    ASSERT_TRUE(ended);
    ScratchFolder::WriteFile(*ended + "/doc.pvx", "copy");
    fs::create_directory(*ended + "/1");
    ScratchFolder::WriteFile(*ended + "/1/doc.pvx", "copy");
    const std::string kept = Make("kept");
    ScratchFolder::WriteFile(kept + "/mine.txt", "mine");
    fs::create_directory_symlink(kept, *ended + "/1/inside");

    // A link named as a mail folder to a private folder of the user's, and names that only
    // look like one.
    const auto target = CreatePrivateTempFolder("Target");
    ASSERT_TRUE(target);
    ScratchFolder::WriteFile(*target + "/mine.txt", "mine");
    fs::create_directory_symlink(*target, tmp + "/MailLinked");
    for (const char* name : {"MailShort", "MailTooLong1", "mailAbCdE1", "Mail-bCdE1"})
        fs::create_directory(tmp + "/" + name), fs::permissions(tmp + "/" + name, fs::perms::owner_all);
    // Another user's folder (root can make one).
    const bool asRoot = ::getuid() == 0;
    if (asRoot) {
        fs::create_directory(tmp + "/MailOther1");
        fs::permissions(tmp + "/MailOther1", fs::perms::owner_all);
        ASSERT_EQ(::lchown((tmp + "/MailOther1").c_str(), kNobody, kNobody), 0);
    }

    EXPECT_EQ(RemoveLeftMailFolders(), 1u);
    EXPECT_FALSE(fs::exists(*ended));
    EXPECT_EQ(ScratchFolder::ReadFile(kept + "/mine.txt"), "mine");
    EXPECT_TRUE(fs::exists(live + "/b"));
    EXPECT_TRUE(fs::is_symlink(tmp + "/MailLinked"));
    EXPECT_EQ(ScratchFolder::ReadFile(*target + "/mine.txt"), "mine");
    for (const char* name : {"MailShort", "MailTooLong1", "mailAbCdE1", "Mail-bCdE1"})
        EXPECT_TRUE(fs::is_directory(tmp + "/" + name)) << name;
    if (asRoot)
        EXPECT_TRUE(fs::is_directory(tmp + "/MailOther1"));

}

TEST(MailEncoding, Pieces)
{
    EXPECT_EQ(EncodeBase64(""), "");
    EXPECT_EQ(EncodeBase64("f"), "Zg==");
    EXPECT_EQ(EncodeBase64("foobar"), "Zm9vYmFy");
    EXPECT_EQ(EncodeBase64(std::string(60, 'a'), 8).substr(0, 18), "YWFhYWFh\r\nYWFhYWFh");
    EXPECT_EQ(EncodeRfc2231Value("写 a.pvx"), "UTF-8''%E5%86%99%20a.pvx");
    EXPECT_EQ(FormatMailDate(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    // No encoded word is longer than 75 characters, and none splits a character.
    const std::string words = EncodeMimeHeaderWords(std::string(40, 'x') + "漢字漢字漢字");
    EXPECT_EQ(words.find("\r\n "), 72u);
}

} // namespace
