/*
 * Tests RegisterShellFileTypes and MakeDesktopExec against a scratch home, where the fixture
 * points XDG_DATA_HOME at a scratch data folder and PATH at scripts standing in for the two
 * database updaters. The tests check the MIME package and desktop entries that are written, and
 * that an unchanged second registration rewrites and reruns nothing. They also check that a moved
 * program rewrites only its entry, and that failures are reported instead of writing into an
 * unwritable or relative folder.
 */
#include "core/app/ShellFileTypes.h"

#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

class ShellFileTypesTest : public ::testing::Test {
protected:
    // m_scratch is declared first, so it exists before both ScopedEnv members take their paths
    // from it; each script appends a line holding its tool name and first argument to the scratch
    // log.
    ShellFileTypesTest() : m_data("XDG_DATA_HOME", m_scratch / "data"), m_path("PATH", m_scratch / "bin")
    {
        fs::create_directories(m_scratch / "bin");
        for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
            const std::string path = m_scratch / (std::string("bin/") + tool);
            ScratchFolder::WriteFile(path, "#!/bin/sh\necho \"" + std::string(tool) + " $1\" >> '" +
                                               (m_scratch / "log") + "'\n");
            ::chmod(path.c_str(), 0755);
        }
    }

    // The updaters run in the background: wait until the log has `lines` lines.
    std::string Log(size_t lines)
    {
        std::string log;
        // Polls up to 200 times at 20 ms each, about four seconds, then returns the log as it
        // stands even if it is short, so the caller's checks show what is missing.
        for (int i = 0; i < 200; ++i) {
            log = ScratchFolder::ReadFile(m_scratch / "log");
            if (static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) >= lines)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return log;
    }

    ScratchFolder m_scratch;
    ScopedEnv m_data;
    ScopedEnv m_path;
};

TEST_F(ShellFileTypesTest, WritesTheTypeAndTheEntryOnce)
{
    const std::string mime = m_scratch / "data/mime/packages/pelora-velostra-pvx.xml";
    const std::string desktop = m_scratch / "data/applications/pelora-velostrapi.desktop";
    // The description holds angle brackets so that their escaping inside the XML comment element
    // can be checked below.
    ASSERT_TRUE(RegisterShellFileTypes("/opt/velostra/VelostraPI", "メッセージ文書 <pvx>"));
    const std::string mimeText = ScratchFolder::ReadFile(mime);
    const std::string desktopText = ScratchFolder::ReadFile(desktop);
    EXPECT_NE(mimeText.find("<mime-type type=\"application/x-velostra-pvx\">"), std::string::npos);
    EXPECT_NE(mimeText.find("<glob pattern=\"*.pvx\"/>"), std::string::npos);
    EXPECT_NE(mimeText.find("<comment>メッセージ文書 &lt;pvx&gt;</comment>"), std::string::npos);
    EXPECT_NE(desktopText.find("\nExec=\"/opt/velostra/VelostraPI\" %f\n"), std::string::npos);
    EXPECT_NE(desktopText.find("\nMimeType=application/x-velostra-pvx;"), std::string::npos);
    const std::string log = Log(2);
    EXPECT_NE(log.find("update-mime-database " + (m_scratch / "data/mime")), std::string::npos);
    EXPECT_NE(log.find("update-desktop-database " + (m_scratch / "data/applications")), std::string::npos);

    // A second start changes nothing and rebuilds nothing.
    const auto before = fs::last_write_time(mime);
    ASSERT_TRUE(RegisterShellFileTypes("/opt/velostra/VelostraPI", "メッセージ文書 <pvx>"));
    EXPECT_EQ(fs::last_write_time(mime), before);
    // Leaves time for any updater run started by the second call to write its line before the log
    // is compared unchanged.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Log(2), log);

    // A moved program rewrites only the entry.
    ASSERT_TRUE(RegisterShellFileTypes("/usr/local/VelostraPI", "メッセージ文書 <pvx>"));
    EXPECT_NE(ScratchFolder::ReadFile(desktop).find("Exec=\"/usr/local/VelostraPI\" %f"), std::string::npos);
    EXPECT_EQ(fs::last_write_time(mime), before);
    const std::string after = Log(3);
    // Exactly three lines, because only the desktop database is rebuilt while the MIME package
    // stays untouched.
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 3);
}

TEST_F(ShellFileTypesTest, TheReaderHasAnEntryOfItsOwnForDocumentsOnly)
{
    ASSERT_TRUE(RegisterShellFileTypes("/opt/velostra/VelostraPI", "メッセージ文書"));
    const ShellProgramEntry reader{"pelora-velostrareader.desktop", "VelostraReader", false};
    // The reader's entry lists only the document type, while the authoring entry written first
    // also names JPEG, TIFF and BMP images.
    ASSERT_TRUE(RegisterShellFileTypes("/opt/velostra/Reader/VelostraReader", "メッセージ文書", reader));
    const std::string readerText = ScratchFolder::ReadFile(m_scratch / "data/applications/pelora-velostrareader.desktop");
    EXPECT_NE(readerText.find("\nName=VelostraReader\n"), std::string::npos);
    EXPECT_NE(readerText.find("\nExec=\"/opt/velostra/Reader/VelostraReader\" %f\n"), std::string::npos);
    EXPECT_NE(readerText.find("\nMimeType=application/x-velostra-pvx;\n"), std::string::npos);
    // The authoring program's entry stays as it was.
    const std::string authoring = ScratchFolder::ReadFile(m_scratch / "data/applications/pelora-velostrapi.desktop");
    EXPECT_NE(authoring.find("\nName=VelostraPI\n"), std::string::npos);
    EXPECT_NE(authoring.find("\nMimeType=application/x-velostra-pvx;image/jpeg;image/tiff;image/bmp;\n"), std::string::npos);
}

TEST_F(ShellFileTypesTest, AnUnwritableDataFolderIsReported)
{
    fs::create_directories(m_scratch / "data");
    ::chmod((m_scratch / "data").c_str(), 0500);
    // The check runs only when the folder really is unwritable, as it is for a non-root user.
    if (::access((m_scratch / "data").c_str(), W_OK) != 0) { // root writes anyway
        EXPECT_FALSE(RegisterShellFileTypes("/opt/VelostraPI", "x"));
    }
    ::chmod((m_scratch / "data").c_str(), 0700);
}

TEST_F(ShellFileTypesTest, WithoutAHomeNothingIsWrittenRelative)
{
    // Neither folder counts: a relative one would put the files below wherever the program
    // runs, an empty home below the root folder.
    const ScopedEnv data("XDG_DATA_HOME", "data");
    const ScopedEnv home("HOME", "");
    const fs::path before = fs::current_path();
    // Running inside the scratch folder makes any relative write land there, where the two checks
    // below would find it.
    fs::current_path(m_scratch.Path());
    EXPECT_FALSE(RegisterShellFileTypes("/opt/VelostraPI", "x"));
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(m_scratch / "data"));
    EXPECT_FALSE(fs::exists(m_scratch / ".local"));
}

TEST(ShellFileTypes, ExecQuotesThePath)
{
    // In the expected strings every path is wrapped in quotes, a percent sign is doubled, a dollar
    // sign or quote gains two backslashes, and a backslash becomes four.
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/a b/VelostraPI", "\"/opt/a b/VelostraPI\" %f"},
        {"/opt/$HOME/x", "\"/opt/\\\\$HOME/x\" %f"},
        {"/opt/100%/x", "\"/opt/100%%/x\" %f"},
        {"/opt/q\"t/x", "\"/opt/q\\\\\"t/x\" %f"},
        {"/opt/b\\s/x", "\"/opt/b\\\\\\\\s/x\" %f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeDesktopExec(c.path), c.exec) << c.path;
}

} // namespace
