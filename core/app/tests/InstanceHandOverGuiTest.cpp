// The single-instance hand-over between real processes: the test binary starts itself again
// in a child role (InstanceChild.*, skipped unless PVX_INSTANCE_CHILD is set).
#include "core/app/InstanceHandOver.h"

#include "media/util/ProfileSettings.h"
#include "platform/system/FileNameLimit.h"
#include "platform/system/ProcessStart.h"
#include "platform/system/ProgramPath.h"
#include "platform/system/Registry.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/tests/OtherUser.h"
#include "platform/system/tests/ScratchFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kName = "Varosen.PVReader";
constexpr const char* kRole = "PVX_INSTANCE_CHILD";
constexpr const char* kFile = "PVX_INSTANCE_FILE";
constexpr const char* kFolder = "PVX_INSTANCE_FOLDER";
constexpr const char* kReady = "PVX_INSTANCE_READY";

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void UseTestSettings()
{
    SetSettingsRoot(HKEY_CURRENT_USER);
    SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
}

// Runs the event loop until `done` or the time is up.
template <class Done>
bool PumpUntil(Done done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The child's exit status, pumping events meanwhile (the child may be talking to us); a child
// that hangs is killed and counts as failed.
int WaitForChild(pid_t pid)
{
    int status = 0;
    pid_t done = 0;
    PumpUntil([&] { return (done = ::waitpid(pid, &status, WNOHANG)) != 0; });
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A blocking connection to the local socket at `path`; -1 when it fails.
int ConnectTo(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

size_t OpenDescriptors()
{
    return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Child roles.
TEST(InstanceChild, Second)
{
    if (Env(kRole) != "second")
        GTEST_SKIP() << "runs only as a child process";
    UseTestSettings();
    if (!Env(kFolder).empty()) {
        ASSERT_EQ(::chdir(Env(kFolder).c_str()), 0);
    }
    CInstanceHandOver instance;
    EXPECT_EQ(instance.CheckOtherInstance(kName, Env(kFile)), CInstanceHandOver::Start::OtherInstanceRuns);
    EXPECT_FALSE(instance.IsFirstInstance());
}

TEST(InstanceChild, Holder)
{
    if (Env(kRole) != "holder")
        GTEST_SKIP() << "runs only as a child process";
    CInstanceHandOver instance;
    ASSERT_EQ(instance.CheckOtherInstance(kName, {}), CInstanceHandOver::Start::FirstInstance);
    ScratchFolder::WriteFile(Env(kReady), "ready");
    PumpUntil([] { return false; }, 60000); // until killed
}

class InstanceHandOverTest : public ::testing::Test {
protected:
    InstanceHandOverTest()
        : m_runtime("XDG_RUNTIME_DIR", m_scratch.Path()),
          m_user(registry::kUserDirVariable, m_scratch / "registry"),
          m_machine(registry::kMachineDirVariable, m_scratch / "machine")
    {
        fs::create_directories(m_scratch / "photos");
        UseTestSettings();
    }

    pid_t StartChild(const std::string& role, const std::string& file = {}, const std::string& folder = {})
    {
        ScopedEnv r(kRole, role), f(kFile, file), d(kFolder, folder), ready(kReady, m_scratch / "ready");
        // Only the role's own test runs, so the child prints no skipped tests into our output.
        const std::string filter = role == "holder" ? "InstanceChild.Holder" : "InstanceChild.Second";
        const auto pid = SpawnProcess(GetProgramPath(), {"--gtest_filter=" + filter});
        EXPECT_TRUE(pid.has_value());
        return pid.value_or(-1);
    }

    void Listen(CInstanceHandOver& instance)
    {
        ASSERT_EQ(instance.CheckOtherInstance(kName, {}), CInstanceHandOver::Start::FirstInstance);
        instance.SetActivateHandler([this] { ++m_activations; });
        instance.SetCommandHandler([this](uint32_t id) { m_commands.push_back(id); });
    }

    ScratchFolder m_scratch;
    ScopedEnv m_runtime;
    ScopedEnv m_user;
    ScopedEnv m_machine;
    int m_activations = 0;
    std::vector<uint32_t> m_commands;
};

TEST_F(InstanceHandOverTest, SecondInstanceHandsItsFileToTheFirst)
{
    CInstanceHandOver first;
    Listen(first);

    // A relative path on the second command line names a file in the second one's folder.
    EXPECT_EQ(WaitForChild(StartChild("second", "旅行 1.jpg", m_scratch / "photos")), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_commands.empty(); }));
    EXPECT_EQ(m_commands, std::vector<uint32_t>{ID_EX_OPEN_FILE});
    EXPECT_EQ(m_activations, 1);
    EXPECT_EQ(ReadHandedOverFile(), m_scratch / "photos/旅行 1.jpg");

    // Without a file the first instance only comes to the front; the value stays as it was.
    EXPECT_EQ(WaitForChild(StartChild("second")), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_activations == 2; }));
    EXPECT_EQ(m_commands.size(), 1u);
    EXPECT_EQ(ReadHandedOverFile(), m_scratch / "photos/旅行 1.jpg");
}

// Without a runtime folder the lock lies in the cache folder of the home; a home deep enough
// that a socket file's path would pass 107 bytes still hands the file over.
TEST_F(InstanceHandOverTest, AFileIsHandedOverWhereTheHomePathIsLong)
{
    ::unsetenv("XDG_RUNTIME_DIR"); // m_runtime puts the test's value back
    const std::string home = m_scratch / (std::string(60, 'h') + "/" + std::string(40, 'u'));
    fs::create_directories(home);
    ScopedEnv cache("XDG_CACHE_HOME", home + "/.cache");
    CInstanceHandOver first;
    Listen(first);
    ASSERT_GT(GetInstanceLockPath(kName).value_or("").size() + sizeof ".socket", 108u);
    EXPECT_EQ(WaitForChild(StartChild("second", m_scratch / "photos/a.pvx")), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_commands.empty(); }));
    EXPECT_EQ(m_activations, 1);
    EXPECT_EQ(ReadHandedOverFile(), m_scratch / "photos/a.pvx");
}

// An instance that holds the lock but cannot be reached: the later start says so instead of
// pretending it handed its file over, and leaves no file in the settings for nobody.
TEST_F(InstanceHandOverTest, AnInstanceThatCannotBeReachedIsToldApart)
{
    auto silent = AcquireInstanceLock(kName, std::chrono::milliseconds(0));
    ASSERT_TRUE(silent);
    CInstanceHandOver second;
    EXPECT_EQ(second.CheckOtherInstance(kName, m_scratch / "photos/a.pvx"),
              CInstanceHandOver::Start::OtherInstanceUnreachable);
    EXPECT_FALSE(second.IsFirstInstance());
    EXPECT_EQ(ReadHandedOverFile(), "");
}

// A process of another user who learnt the socket's path (/proc/net/unix shows it to all) can't
// connect to it, and is not listened to.
TEST_F(InstanceHandOverTest, AnotherUsersProcessIsNotListenedTo)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "playing another user needs root";
    CInstanceHandOver first;
    Listen(first);
    const std::string path = ReadInstanceSocketPath(kName).value_or("");
    ASSERT_FALSE(path.empty());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int done = 2;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const char request[] = "activate\ncommand 349\n";
            done = 0;
            if (const int fd = ConnectTo(path); fd >= 0) {
                ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
                ::close(fd);
                done = 1;
            }
        }
        ::_exit(done);
    }
    EXPECT_EQ(WaitForChild(child), 0) << "1: the other user's process connected, 2: it could not be played";
    PumpUntil([&] { return m_activations != 0 || !m_commands.empty(); }, 1000);
    EXPECT_EQ(m_activations, 0);
    EXPECT_TRUE(m_commands.empty());
}

// Another local user who knows the user id and the lock's path listens under the name that
// once followed from them before the user's program starts (as `nobody`, kept running): the
// program still listens, and a later start with a file hands it over.
TEST_F(InstanceHandOverTest, AnotherUserListeningFirstDoesNotCutTheStartsOff)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "playing another user needs root";
    // A hash of the lock's path, as anyone can work it out.
    const uint64_t hash = StableNameHash(GetInstanceLockPath(kName).value_or(""));
    char predictable[64];
    std::snprintf(predictable, sizeof predictable, "Pelora-%u-%016llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(hash));
    QProcess squatter;
    squatter.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3", "-c",
                               "import socket, sys\n"
                               "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
                               "s.bind('\\0' + sys.argv[1]); s.listen(64)\n"
                               "print('listening', flush=True)\n"
                               "held = []\n"
                               "while True: held.append(s.accept()[0])\n",
                               predictable});
    if (!squatter.waitForStarted(5000))
        GTEST_SKIP() << "no setpriv to play another user";
    ASSERT_TRUE(squatter.waitForReadyRead(10000)) << squatter.readAllStandardError().toStdString();
    ASSERT_EQ(squatter.readAllStandardOutput().trimmed().toStdString(), "listening");

    CInstanceHandOver first;
    Listen(first);
    EXPECT_EQ(WaitForChild(StartChild("second", m_scratch / "photos/a.pvx")), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_commands.empty(); }));
    EXPECT_EQ(m_activations, 1);
    EXPECT_EQ(ReadHandedOverFile(), m_scratch / "photos/a.pvx");
    squatter.kill();
    squatter.waitForFinished(5000);
}

// A process of the user's that opens a thousand connections and sends nothing (kept running):
// the running instance holds only a few of them, drops those that stay silent, and a later
// start still hands its file over.
TEST_F(InstanceHandOverTest, ConnectionsThatSendNothingAreCappedAndDropped)
{
    CInstanceHandOver first;
    Listen(first);
    const std::string path = ReadInstanceSocketPath(kName).value_or("");
    ASSERT_FALSE(path.empty());
    const size_t before = OpenDescriptors();

    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC | O_NONBLOCK), 0);
    const pid_t flood = ::fork();
    ASSERT_GE(flood, 0);
    if (flood == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        char done = ::setrlimit(RLIMIT_NOFILE, &limit) == 0 ? 'd' : 'l';
        for (int i = 0; i < 1000 && done == 'd'; ++i)
            if (ConnectTo(path) < 0)
                done = 'c';
        (void)!::write(report[1], &done, 1);
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    char done = 0;
    EXPECT_TRUE(PumpUntil([&] { return done != 0 || ::read(report[0], &done, 1) == 1; }));
    ::close(report[0]);
    EXPECT_EQ(done, 'd') << "l: no room for the connections, c: a connection failed";
    EXPECT_LT(OpenDescriptors(), before + 64);

    EXPECT_EQ(WaitForChild(StartChild("second", m_scratch / "photos/a.pvx")), 0);
    EXPECT_TRUE(PumpUntil([&] { return !m_commands.empty(); }));
    EXPECT_EQ(ReadHandedOverFile(), m_scratch / "photos/a.pvx");
    ::kill(flood, SIGKILL);
    int status = 0;
    ::waitpid(flood, &status, 0);

    // One silent connection alone is closed from the other end after a while.
    const int idle = ConnectTo(path);
    ASSERT_GE(idle, 0);
    char byte = 0;
    EXPECT_TRUE(PumpUntil([&] { return ::recv(idle, &byte, 1, MSG_DONTWAIT) == 0; }, 30000));
    ::close(idle);
}

TEST_F(InstanceHandOverTest, AKilledFirstInstanceDoesNotBlockTheNextStart)
{
    const pid_t holder = StartChild("holder");
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(m_scratch / "ready"); }));
    {
        CInstanceHandOver second;
        EXPECT_EQ(second.CheckOtherInstance(kName, {}), CInstanceHandOver::Start::OtherInstanceRuns);
    }
    ::kill(holder, SIGKILL);
    int status = 0;
    ::waitpid(holder, &status, 0);

    // The lock went with the process; the socket it left does not stop the next one.
    CInstanceHandOver next;
    Listen(next);
    EXPECT_TRUE(next.IsFirstInstance());
    EXPECT_EQ(WaitForChild(StartChild("second", m_scratch / "photos/a.pvx")), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_commands.empty(); }));
    EXPECT_EQ(ReadHandedOverFile(), m_scratch / "photos/a.pvx");

    // After the first instance ends, the next start is the first again.
    next.Release();
    CInstanceHandOver after;
    EXPECT_EQ(after.CheckOtherInstance(kName, {}), CInstanceHandOver::Start::FirstInstance);
}

TEST_F(InstanceHandOverTest, OnlyTheHandOverCommandIsTakenFromOutside)
{
    CInstanceHandOver first;
    Listen(first);
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(ReadInstanceSocketPath(kName).value_or("")));
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("command 57665\ncommand 349x\nnonsense\n" + QByteArray(1000, 'x') + "\ncommand 349\n");
    socket.flush();
    ASSERT_TRUE(PumpUntil([&] { return !m_commands.empty() || socket.state() != QLocalSocket::ConnectedState; },
                          5000));
    EXPECT_EQ(m_commands, std::vector<uint32_t>{ID_EX_OPEN_FILE});
    EXPECT_EQ(m_activations, 0);
}

// The user runs a second session, whose socket lies in a private folder under /tmp. The lock file
// of the first session still names the folder of a program there that was killed before a reboot
// cleaned /tmp, and another local user has put a link under that name to the second session's
// folder. A start of the first session neither hands its file to the other session through the
// link, nor clears that session's live socket away as its own leftover: the other session's later
// starts still reach it.
TEST_F(InstanceHandOverTest, AStaleLockFilesFolderNameTakenByALinkLeadsNowhere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "playing another user needs root";
    ScratchFolder shared;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 0711), 0);
    const std::string tmp = shared / "tmp";
    ASSERT_TRUE(MakeSharedFolder(tmp));
    ScopedEnv tmpEnv("TMPDIR", tmp);

    // The second session: no runtime folder, and a home so deep that its socket goes under /tmp.
    const std::string otherCache = m_scratch / (std::string(100, 'h') + "/.cache");
    fs::create_directories(otherCache);
    pid_t other = -1;
    std::string otherSocket;
    {
        ScopedEnv noRuntime("XDG_RUNTIME_DIR", ""), cache("XDG_CACHE_HOME", otherCache);
        other = StartChild("holder");
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(m_scratch / "ready"); }));
        otherSocket = ReadInstanceSocketPath(kName).value_or("");
    }
    const std::string otherFolder = fs::path(otherSocket).parent_path();
    ASSERT_EQ(otherFolder.rfind(tmp + "/Pelora-", 0), 0u) << otherSocket;

    const std::string stale = tmp + "/Pelora-AbCdEf";
    ASSERT_TRUE(PlantLinkAs(kNobody, otherFolder, stale));
    const std::string lockPath = GetInstanceLockPath(kName).value_or("");
    ASSERT_FALSE(lockPath.empty());
    auto killedHolder = AcquireInstanceLock(kName, std::chrono::milliseconds(0)); // a program that no longer listens
    ASSERT_TRUE(killedHolder);
    ScratchFolder::WriteFile(lockPath, stale + "/socket\n");
    ASSERT_EQ(::chmod(lockPath.c_str(), 0600), 0);
    {
        CInstanceHandOver start;
        EXPECT_EQ(start.CheckOtherInstance(kName, m_scratch / "photos/a.pvx"),
                  CInstanceHandOver::Start::OtherInstanceUnreachable)
            << "the file went to the other session";
        EXPECT_EQ(ReadHandedOverFile(), "");
    }
    killedHolder.reset();
    {
        CInstanceHandOver next;
        EXPECT_EQ(next.CheckOtherInstance(kName, {}), CInstanceHandOver::Start::FirstInstance);
        EXPECT_TRUE(fs::is_socket(fs::symlink_status(otherSocket))) << "the other session's socket was removed";
        EXPECT_TRUE(fs::is_symlink(stale));
    }
    {
        ScopedEnv noRuntime("XDG_RUNTIME_DIR", ""), cache("XDG_CACHE_HOME", otherCache);
        EXPECT_EQ(WaitForChild(StartChild("second", m_scratch / "photos/b.pvx")), 0);
        EXPECT_EQ(ReadHandedOverFile(), m_scratch / "photos/b.pvx");
    }
    ::kill(other, SIGKILL);
    int status = 0;
    ::waitpid(other, &status, 0);
}

} // namespace
