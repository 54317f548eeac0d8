// The single-instance hand-over between real processes: the test binary starts itself again
// in a child role (InstanceChild.*, skipped unless PVX_INSTANCE_CHILD is set).
#include "core/app/InstanceHandOver.h"

#include "media/util/ProfileSettings.h"
#include "platform/system/ProcessStart.h"
#include "platform/system/ProgramPath.h"
#include "platform/system/Registry.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/tests/ScratchFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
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

// Anyone may connect to an abstract socket: a process of another user is not listened to.
TEST_F(InstanceHandOverTest, AnotherUsersProcessIsNotListenedTo)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "playing another user needs root";
    CInstanceHandOver first;
    Listen(first);
    const std::string name = *GetInstanceSocketName(kName);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int done = 1;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            const char request[] = "activate\ncommand 349\n";
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0) {
                ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
                done = 0;
            }
            ::close(fd);
        }
        ::_exit(done);
    }
    EXPECT_EQ(WaitForChild(child), 0) << "the other user's process could not even connect";
    PumpUntil([&] { return m_activations != 0 || !m_commands.empty(); }, 1000);
    EXPECT_EQ(m_activations, 0);
    EXPECT_TRUE(m_commands.empty());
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

    // The lock and the socket went with the process.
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
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(QString::fromStdString(*GetInstanceSocketName(kName)));
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("command 57665\ncommand 349x\nnonsense\n" + QByteArray(1000, 'x') + "\ncommand 349\n");
    socket.flush();
    ASSERT_TRUE(PumpUntil([&] { return !m_commands.empty() || socket.state() != QLocalSocket::ConnectedState; },
                          5000));
    EXPECT_EQ(m_commands, std::vector<uint32_t>{ID_EX_OPEN_FILE});
    EXPECT_EQ(m_activations, 0);
}

} // namespace
