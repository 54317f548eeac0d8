/*
 * Tests the disk-backed CFile, alone and under a CArchive, against real files in a fresh temporary
 * folder per test. The tests cover a store-then-load round trip, a stored length that overruns the
 * file, open failures with their cause and errno, refusal of pipes and devices, truncation on
 * create, and the Remove, DeleteFileIfExists and Rename rules for read-only files, folders and
 * links. SetUp must make the folder before any Path call, and TearDown deletes it whatever a test
 * left behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "platform/archive/Archive.h"
#include "platform/archive/File.h"
#include "platform/system/tests/NamedPipeWatch.h"

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path() / "pvx-file-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so the string's own buffer is passed; a null
        // result stops the test before m_dir is set.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // Gives the owner full rights back before removing, so cleanup still works after a test
        // has changed permissions; the error_code overloads keep a failing cleanup from throwing
        // out of TearDown.
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string Path(const char* name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

TEST_F(FileTest, ArchiveRoundTripThroughARealFile)
{
    const std::string path = Path("doc.bin");
    const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC\xF0\xA0\xAE\xB7";
    // The 512-byte archive buffer below is far smaller than this 20000-byte block, so both writing
    // and reading must cross buffer boundaries many times.
    std::vector<BYTE> block(20000, 0x42);
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, 512);
        ar << "#7321" << int32_t(-7) << 2.5f << text;
        ar.WriteCount(70000);
        ar << int32_t(block.size());
        ar.WriteBytes(block);
        ar.Close();
        file.Close();
    }
    CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
    // Each term is the stored size of one item in the order it was written, ending with the raw
    // 20000-byte block, so any change to an item's stored form changes this total.
    EXPECT_EQ(file.GetLength(), 6u + 4 + 4 + (3 + 1 + 8) + 6 + 4 + 20000);
    EXPECT_EQ(file.GetFileName(), "doc.bin");
    CArchive ar(&file, CArchive::load, 512);
    std::string signature, back;
    int32_t n = 0, size = 0;
    float f = 0;
    ar >> signature >> n >> f >> back;
    EXPECT_EQ(signature, "#7321");
    EXPECT_EQ(n, -7);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(back, text);
    // The count written before the block must come back as written, and after the block nothing
    // may be left unread.
    EXPECT_EQ(ar.ReadCount(), 70000u);
    ar >> size;
    EXPECT_EQ(ar.ReadBytes(static_cast<ULONGLONG>(size)), block);
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST_F(FileTest, StoredLengthBeyondTheFileRaisesEndOfFile)
{
    const std::string path = Path("cut.bin");
    {
        std::ofstream out(path, std::ios::binary);
        // The length prefix claims far more bytes than the three that follow, so the read has to
        // stop with endOfFile, and the exception must carry the file's path.
        out.write("\xFF\xFF\xFF\xFF\xFF\xFF\x7F" "abc", 10); // a 2 GiB string in 10 bytes
    }
    CFile file(path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    try {
        ar.ReadString();
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        EXPECT_EQ(e.m_strFileName, path);
    }
}

TEST_F(FileTest, OpenFailuresReportCauseAndErrno)
{
    CFile file;
    CFileException error;
    // The Open form with an exception object reports failure by returning false and fills in both
    // the cause and the OS errno; the object stays closed.
    EXPECT_FALSE(file.Open(Path("missing"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, ENOENT);
    EXPECT_FALSE(file.IsOpen());

    // A directory is not a file that can be opened for reading, and this is reported as
    // accessDenied.
    EXPECT_FALSE(file.Open(m_dir.string(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);

    try {
        // The constructor form throws instead of returning false; a missing parent folder counts
        // as fileNotFound.
        CFile missing(Path("no/such/dir"), CFile::modeCreate | CFile::modeWrite);
        FAIL();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
}

// A named pipe or a device given as a file is refused at once instead of holding the program
// in open() until someone writes to it.
TEST_F(FileTest, OnlyRegularFilesOpen)
{
    NamedPipeWatch pipe(Path("x.pvx"));
    ASSERT_TRUE(pipe.Made());
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(Path("x.pvx"), CFile::modeRead | CFile::shareDenyWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_FALSE(file.IsOpen());
    // The test expects Finish to report false after the refused open.
    EXPECT_FALSE(pipe.Finish());
    // A character device is refused with the same cause as the pipe.
    EXPECT_FALSE(file.Open("/dev/zero", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);

    // A regular file still reads and writes as ever (the open does not leave it non-blocking).
    CFile written(Path("plain"), CFile::modeCreate | CFile::modeReadWrite);
    // Write, seek back and read the same three bytes in one read-write handle.
    written.Write("abc", 3);
    written.SeekToBegin();
    char back[3] = {};
    EXPECT_EQ(written.Read(back, 3), 3u);
    EXPECT_EQ(std::string(back, 3), "abc");
}

TEST_F(FileTest, CreateTruncatesUnlessAskedNotTo)
{
    const std::string path = Path("t.bin");
    { CFile f(path, CFile::modeCreate | CFile::modeWrite); f.Write("abcdef", 6); }
    { CFile f(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite); EXPECT_EQ(f.GetLength(), 6u);
      // Appending "g" makes the length 7, and SetLength(4) then cuts the file back to "abcd",
      // which the next open confirms.
      f.SeekToEnd(); f.Write("g", 1); f.SetLength(4); f.Flush(); }
    { CFile f(path, CFile::modeRead); EXPECT_EQ(f.GetLength(), 4u); }
    { CFile f(path, CFile::modeCreate | CFile::modeWrite); EXPECT_EQ(f.GetLength(), 0u); }
}

TEST_F(FileTest, RemoveRefusesReadOnlyFiles)
{
    const std::string path = Path("ro.txt");
    { CFile f(path, CFile::modeCreate | CFile::modeWrite); }
    // Read-only for everyone; Remove must refuse with accessDenied and leave the file in place.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    try {
        CFile::Remove(path);
        FAIL();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    CFile::Remove(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A second Remove of a path that is already gone throws as well.
    EXPECT_THROW(CFile::Remove(path), CFileException);
}

TEST_F(FileTest, DeleteFileIfExistsLeavesReadOnlyFilesAndFolders)
{
    const std::string plain = Path("plain.htm"), ro = Path("ro.jpg"), folder = Path("folder.htm"), link = Path("link.wav");
    { CFile f(plain, CFile::modeCreate | CFile::modeWrite); }
    { CFile f(ro, CFile::modeCreate | CFile::modeWrite); }
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    std::filesystem::create_directory(folder);
    // The link leads to the read-only file, so deleting the link must not touch its target.
    std::filesystem::create_symlink(ro, link);

    EXPECT_TRUE(DeleteFileIfExists(plain));
    EXPECT_FALSE(std::filesystem::exists(plain));
    // Returning true for a missing file lets callers treat "already gone" as success.
    EXPECT_TRUE(DeleteFileIfExists(plain)); // nothing there is what the caller wants
    // unlink would take the read-only file: only the folder's permission counts there.
    EXPECT_FALSE(DeleteFileIfExists(ro));
    EXPECT_TRUE(std::filesystem::exists(ro));
    // A folder is never removed and gives false.
    EXPECT_FALSE(DeleteFileIfExists(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // A link goes; the file it leads to stays.
    EXPECT_TRUE(DeleteFileIfExists(link));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::exists(ro));
}

TEST_F(FileTest, RenameDoesNotReplaceAnExistingFile)
{
    const std::string a = Path("a"), b = Path("b"), c = Path("c");
    { CFile f(a, CFile::modeCreate | CFile::modeWrite); }
    { CFile f(b, CFile::modeCreate | CFile::modeWrite); }
    // Renaming onto an existing name throws instead of replacing it; renaming to a free name then
    // succeeds and the old name disappears.
    EXPECT_THROW(CFile::Rename(a, b), CFileException);
    CFile::Rename(a, c);
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(c));
}

} // namespace
