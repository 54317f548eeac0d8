// A later start of the real program (bin/VelostraPI) handing its file to the running one, as a
// user starts it from a file manager or a shell: under the open print preview or a message box
// the document stays until it has closed, names that begin with "-" are handed over too, a
// file no importer reads is reported once while the document stays, a home too deep for a
// socket file's path still hands over, and a running program that cannot be reached is reported
// once by the later start, and another user who floods the program's sockets while it is busy
// does not keep a later start out.
#include "ui/program/tests/ProgramSession.h"

#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "media/image/ImageType.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/testsupport/RunCommand.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/print/APhotoPrintDlog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string MakeDocument(const std::string& path, const std::string& text)
{
    CAPhotoContent content;
    content.GetMainImage().Create(0, SIZE{64, 48}, kImageTypeBgr24);
    content.GetEntries().emplace_back(0, CAnoItem(kAnoKindText, "a", CAnoItem::GetLocalTime(),
                                                  CAnoArea(RECT{4, 4, 20, 20}, 1)));
    content.GetEntries().back().GetItem().SetTextAnnotation(text);
    content.SaveToFile(path);
    return path;
}

// The running program, started on "first.pvx" of a scratch folder.
class HandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        first = MakeDocument(scratch / "first.pvx", "最初の文書");
        ASSERT_TRUE(session.Start({first}));
        ASSERT_EQ(session.Doc().GetPathName(), first);
    }

    ScratchFolder scratch;
    ProgramSession session{scratch.Path()};
    std::string first;
};

} // namespace

// With the print preview open, files handed over by two later starts wait: the preview keeps
// the document it shows, and once it has closed the last file handed over opens, without a
// question.
TEST_F(HandOver, FilesHandedOverUnderTheOpenPrintPreviewOpenOnceItHasClosed)
{
    const std::string second = MakeDocument(scratch / "second.pvx", "二番目");
    const std::string third = MakeDocument(scratch / "third.pvx", "三番目");

    bool previewSeen = false, previewStayed = false;
    int secondStart = -1, thirdStart = -1;
    std::string underPreview;
    session.OnNextDialog([&](QWidget* modal) {
        auto* preview = dynamic_cast<CAPhotoPrintDlog*>(modal);
        if (!preview || !preview->isVisible())
            return false;
        previewSeen = true;
        secondStart = StartAgain({second}, scratch.Path());
        thirdStart = StartAgain({third}, scratch.Path());
        ProgramSession::Pump(500); // the hand-overs have arrived and were acted on
        underPreview = session.Doc().GetPathName();
        previewStayed = preview->isVisible() && QApplication::activeModalWidget() == preview;
        ProgramSession::ClickButton(preview->GetDlgItem(CAPhotoPrintDlog::kClose));
        return true;
    });
    ASSERT_TRUE(session.Command(ID_FILE_PRINT_PREVIEW));
    ASSERT_TRUE(previewSeen);
    EXPECT_EQ(secondStart, 0);
    EXPECT_EQ(thirdStart, 0);
    EXPECT_EQ(underPreview, first) << "the document was replaced under the preview";
    EXPECT_TRUE(previewStayed);
    EXPECT_TRUE(WaitForDocument(session, third)) << session.Doc().GetPathName();
    EXPECT_TRUE(session.messages.empty());
}

// A message box of the program counts the same, whoever answers it.
TEST_F(HandOver, AFileHandedOverUnderAMessageBoxOpensOnceItHasClosed)
{
    const std::string second = MakeDocument(scratch / "second.pvx", "二番目");
    std::string underBox;
    int secondStart = -1;
    const MessageBoxService answering = SetMessageBoxService([&](const MessageBoxRequest&) {
        secondStart = StartAgain({second}, scratch.Path());
        ProgramSession::Pump(300);
        underBox = session.Doc().GetPathName();
        return IDOK;
    });
    AfxMessageBox("まだ開いています", MB_OK);
    SetMessageBoxService(answering);
    EXPECT_EQ(secondStart, 0);
    EXPECT_EQ(underBox, first) << "the document was replaced under the message box";
    EXPECT_TRUE(WaitForDocument(session, second)) << session.Doc().GetPathName();
}

// A later start given "-- -x.pvx" or "-y.pvx" (no option the program knows) hands the file over.
TEST_F(HandOver, NamesThatBeginWithADashAreHandedOver)
{
    const std::string dashed = MakeDocument(scratch / "-x.pvx", "b");
    const std::string unknown = MakeDocument(scratch / "-y.pvx", "c");

    EXPECT_EQ(StartAgain({"--", "-x.pvx"}, scratch.Path()), 0);
    EXPECT_TRUE(WaitForDocument(session, dashed)) << session.Doc().GetPathName();
    EXPECT_EQ(StartAgain({"-y.pvx"}, scratch.Path()), 0);
    EXPECT_TRUE(WaitForDocument(session, unknown)) << session.Doc().GetPathName();
    EXPECT_TRUE(session.messages.empty());
}

// A later start given a file that no importer reads: the running program says once that the
// file is not supported, and the document it shows stays. A picture of a refused size gives
// the size message and then the framework's failed open, as every open does.
TEST_F(HandOver, AFileNoImporterReadsIsReportedOnceAndTheDocumentStays)
{
    ScratchFolder::WriteFile(scratch / "notes.jpg", "a text file with a picture's name\n");
    ScratchFolder::WriteFile(scratch / "empty.jpg", "");
    ScratchFolder::WriteFile(scratch / "notes.txt", "just text\n");
    ASSERT_EQ(RunCommand({"convert", "-size", "3900x40", "xc:teal", scratch / "wide.jpg"}).status, 0);
    const std::string unsupported = LoadStringResource(kMsgUnsupportedFile);
    const struct {
        const char* name;
        std::vector<std::string> messages;
        bool documentStays;
    } cases[] = {
        {"notes.jpg", {unsupported}, true},
        {"empty.jpg", {unsupported}, true},
        {"notes.txt", {unsupported}, true},
        {"wide.jpg", {LoadStringResource(kMsgUnsupportedSize), LoadStringResource(AFX_IDP_FAILED_TO_OPEN_DOC)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.messages.clear();
        EXPECT_EQ(StartAgain({c.name}, scratch.Path()), 0);
        QElapsedTimer timer;
        timer.start();
        while (session.messages.size() < c.messages.size() && timer.elapsed() < 10000)
            ProgramSession::Pump(20);
        ProgramSession::Pump(300); // nothing more follows
        EXPECT_EQ(session.messages, c.messages);
        if (c.documentStays) {
            EXPECT_EQ(session.Doc().GetPathName(), first);
            EXPECT_EQ(session.Outline().size(), 1u);
        }
    }
}

// The addresses of every local socket this process listens on, as /proc/net/unix shows them
// to anyone ("@name" for an abstract one).
std::vector<std::string> ListeningSockets()
{
    std::set<std::string> ours;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        if (target.rfind("socket:[", 0) == 0)
            ours.insert(target.substr(8, target.size() - 9));
    }
    std::vector<std::string> addresses;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, address;
        fields >> slot >> references >> protocol >> flags >> type >> state >> inode;
        std::getline(fields >> std::ws, address);
        constexpr unsigned long kListening = 0x10000;
        if (ours.count(inode) && (std::stoul(flags, nullptr, 16) & kListening) && !address.empty())
            addresses.push_back(address);
    }
    return addresses;
}

// Another local user (nobody) floods every socket the running program listens on with 64
// threads of blocking connects each, while the program is busy on its window thread for three
// seconds (as a long press that asks the sound server): a later start must still hand its file
// over, and the other user must not have reached the program at all.
TEST_F(HandOver, ALaterStartHandsOverWhileAnotherUserFloodsTheBusyProgram)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "playing another user needs root";
    const std::vector<std::string> addresses = ListeningSockets();
    ASSERT_FALSE(addresses.empty()) << "the running program listens nowhere";
    QStringList arguments = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3", "-c",
                             "import os, socket, sys, threading, time\n"
                             "reached = 0\n"
                             "def flood(address):\n"
                             "    global reached\n"
                             "    while True:\n"
                             "        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
                             "        try:\n"
                             "            s.connect(address); reached += 1\n"
                             "        except OSError:\n"
                             "            time.sleep(0.01)\n"
                             "        s.close()\n"
                             "for a in sys.argv[1:]:\n"
                             "    address = '\\0' + a[1:] if a.startswith('@') else a\n"
                             "    for _ in range(64):\n"
                             "        threading.Thread(target=flood, args=(address,), daemon=True).start()\n"
                             "print('flooding', flush=True)\n"
                             "sys.stdin.read()\n"
                             "print(reached, flush=True)\n"
                             "os._exit(0)\n"};
    for (const std::string& address : addresses)
        arguments << QString::fromStdString(address);
    QProcess flood;
    flood.start("setpriv", arguments);
    if (!flood.waitForStarted(5000))
        GTEST_SKIP() << "no setpriv to play another user";
    ASSERT_TRUE(flood.waitForReadyRead(10000)) << flood.readAllStandardError().toStdString();
    ASSERT_EQ(flood.readAllStandardOutput().trimmed().toStdString(), "flooding");
    ProgramSession::Pump(500);

    const std::string second = MakeDocument(scratch / "second.pvx", "二番目");
    QTimer::singleShot(0, [] { QThread::msleep(3000); }); // busy as the later start comes up
    EXPECT_EQ(StartAgain({second}, scratch.Path()), 0);
    EXPECT_TRUE(WaitForDocument(session, second)) << session.Doc().GetPathName();
    EXPECT_TRUE(session.messages.empty());

    flood.closeWriteChannel();
    ASSERT_TRUE(flood.waitForFinished(10000));
    EXPECT_EQ(flood.readAllStandardOutput().trimmed().toStdString(), "0") << "connections the other user made";
}

// Without a runtime folder the lock and the hand-over live under the home's cache folder. A
// home of about a hundred characters puts a socket file there past the 107 bytes a socket's
// path can hold: the later start's file must still open in the running program.
TEST(HandOverLongHome, AFileHandedOverWhereTheHomePathIsLongOpens)
{
    ScratchFolder scratch;
    ProgramSession session{scratch.Path()};
    const std::string home = scratch / (std::string(60, 'h') + "/" + std::string(40, 'u'));
    fs::create_directories(home);
    ScopedEnv homeEnv("HOME", home);
    ScopedEnv cache("XDG_CACHE_HOME", home + "/.cache");
    ::unsetenv("XDG_RUNTIME_DIR"); // the session puts the test's value back
    const std::string first = MakeDocument(scratch / "first.pvx", "最初の文書");
    const std::string second = MakeDocument(scratch / "second.pvx", "二番目");
    ASSERT_TRUE(session.Start({first}));
    ASSERT_GT(GetInstanceLockPath(kReaderInstanceName).value_or("").size() + sizeof ".socket", 108u);

    EXPECT_EQ(StartAgain({second}, scratch.Path()), 0);
    EXPECT_TRUE(WaitForDocument(session, second)) << session.Doc().GetPathName();
    EXPECT_TRUE(session.messages.empty());
}

// Another program holds the lock but answers nobody: a start with a file says once that the
// running program could not be reached, and ends without a window of its own.
TEST(HandOverUnreachable, AStartThatCannotReachTheRunningProgramSaysSoOnce)
{
    ScratchFolder scratch;
    ProgramSession session{scratch.Path()};
    auto silent = AcquireInstanceLock(kReaderInstanceName, std::chrono::milliseconds(0));
    ASSERT_TRUE(silent);
    const std::string document = MakeDocument(scratch / "a.pvx", "a");
    EXPECT_FALSE(session.Start({document}));
    RegisterResourceModule(VelostraPIResources()); // the program's tables, for the expected text
    const std::string unreachable = LoadStringResource(kMsgInstanceUnreachable);
    UnregisterResourceModule(VelostraPIResources());
    EXPECT_FALSE(unreachable.empty());
    EXPECT_EQ(session.messages, std::vector<std::string>{unreachable});
}
