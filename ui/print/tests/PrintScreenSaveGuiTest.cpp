// A print page saved as PDF: the file question, the read-only refusal, and a save that replaces
// the old file only once the new one is complete, beside it, whatever file system it is on.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include "core/app/PrintableArea.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FrameworkStrings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/system/tests/LongFileNames.h"
#include "platform/system/tests/ScratchFolder.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/print/PrintScreenSave.h"
#include "ui/print/tests/PrintTestSupport.h"

namespace fs = std::filesystem;

namespace {

class PrintScreenSaveTest : public ::testing::Test {
protected:
    // The printer writes at 600 dpi.
    PrintScreenSaveTest() : printer(scratch / "printer.pdf", 600)
    {
        RegisterFrameworkStrings();
        RegisterResourceModule(VelostraPIResources());
        // The file dialog is replaced by a stub that records each request and returns answer. An
        // empty answer acts like Cancel.
        previousDialog = SetFileDialogService([this](const FileDialogRequest& r) {
            requests.push_back(r);
            return answer;
        });
        // The message box is replaced by a stub that keeps each text and returns boxAnswer, so the
        // replace question and error reports need no user.
        previousBox = SetMessageBoxService([this](const MessageBoxRequest& r) {
            messages.push_back(r.text);
            return boxAnswer;
        });
        MakePicture(view.picture, 320, 240, [](int x, int) { return x < 160 ? 0xFF0000u : 0x0000FFu; });
        for (int i = 1; i <= 12; ++i)
            view.entries.push_back(TextEntry("Saved" + std::to_string(100 + i)));
        view.title = "Snapshot";
        fs::create_directory(folder);
    }
    ~PrintScreenSaveTest() override
    {
        // The real services are restored so later tests see the normal dialogs again.
        SetFileDialogService(previousDialog);
        SetMessageBoxService(previousBox);
        UnregisterResourceModule(VelostraPIResources());
    }

    // Page 2 is the default, because page 1 also holds the title and picture.
    bool Save(int page = 2) { return SavePrintScreen(nullptr, view.Document(), view.style, page, std::string()); }
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder scratch;
    ScopedPdfPrinter printer;
    std::string folder = scratch / "out";
    std::string target = folder + "/page.pdf";
    PrintTestView view;
    std::optional<std::string> answer;
    int boxAnswer = IDOK;
    std::vector<FileDialogRequest> requests;
    std::vector<std::string> messages;
    FileDialogService previousDialog;
    MessageBoxService previousBox;
};

} // namespace

TEST_F(PrintScreenSaveTest, ReplacesTheOldFileWithTheChosenPage)
{
    ScratchFolder::WriteFile(target, "old page");
    answer = target;
    ASSERT_TRUE(Save(2));
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(fs::path(requests[0].initialPath).filename(), "Snapshot");
    EXPECT_NE(requests[0].filter.find("*.pdf"), std::string::npos) << requests[0].filter;
    // After the save, the folder holds only the target. No temporary file written beside it
    // remains.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"page.pdf"}) << "no temporary file left";

    EXPECT_EQ(PdfPageCount(target), 1);
    const std::string text = PdfText(target);
    const int pages = view.style.m_pageCount;
    ASSERT_GE(pages, 2);
    // The saved page still shows its number out of the whole document's count, not "1/1".
    EXPECT_NE(text.find("2/" + std::to_string(pages)), std::string::npos) << text;
    EXPECT_EQ(text.find("Snapshot"), std::string::npos) << "the title is on page 1 only";
    EXPECT_EQ(view.style.m_size, 96);
    // The page is the default printer's printable area.
    auto made = CreatePrinter(false);
    CPrinterIC ic(*made);
    SIZE size{};
    ASSERT_TRUE(GetPrintableSize(&ic, &size, 72));
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(PdfPageSize(target).c_str(), "%lf x %lf", &w, &h), 2);
    EXPECT_NEAR(w, size.cx, 2);
    EXPECT_NEAR(h, size.cy, 2);

    // Page 1 has the picture: red on the left, blue on the right.
    answer = folder + "/first.pdf";
    ASSERT_TRUE(Save(1));
    const QImage first = RenderPdfPage(folder + "/first.pdf", 1, 40);
    EXPECT_GT(CountColor(first, first.rect(), 0xFF0000), 200);
    EXPECT_GT(CountColor(first, first.rect(), 0x0000FF), 200);
    EXPECT_NE(PdfText(folder + "/first.pdf").find("Snapshot"), std::string::npos);
}

TEST_F(PrintScreenSaveTest, ABareNameGetsTheExtensionAndIsAskedAbout)
{
    // The answer has no extension, so the saved file gets ".pdf" added and becomes target.
    answer = folder + "/page";
    ASSERT_TRUE(Save());
    EXPECT_TRUE(messages.empty()) << "nothing to replace";
    EXPECT_EQ(PdfPageCount(target), 1);

    ScratchFolder::WriteFile(target, "keep me");
    // Answering No to the replace question ends the save with false and leaves the file untouched.
    boxAnswer = IDNO;
    EXPECT_FALSE(Save());
    ASSERT_EQ(messages.size(), 1u);
    // The question names the file with its added extension.
    EXPECT_NE(messages[0].find("page.pdf"), std::string::npos) << messages[0];
    EXPECT_EQ(ScratchFolder::ReadFile(target), "keep me");

    boxAnswer = IDYES;
    EXPECT_TRUE(Save());
    EXPECT_EQ(PdfPageCount(target), 1);
}

// Every name Linux takes is saved to, and a bare name too long for ".pdf" is cut, in whole
// characters, to make room for it.
TEST_F(PrintScreenSaveTest, NamesUpToTheLongestAreSaved)
{
    for (const ChosenName& c : ChosenNames(".pdf")) {
        SCOPED_TRACE(c.chosen);
        fs::remove_all(folder);
        fs::create_directory(folder);
        answer = folder + "/" + c.chosen;
        ASSERT_TRUE(Save(2));
        EXPECT_TRUE(messages.empty());
        const std::vector<std::string> names = FolderNames();
        ASSERT_EQ(names.size(), 1u);
        // Each chosen name must match the name actually saved. IsSavedNameOf also accepts a bare
        // name shortened to make room for ".pdf".
        EXPECT_TRUE(IsSavedNameOf(names[0], c, ".pdf")) << names[0];
        EXPECT_EQ(PdfPageCount(folder + "/" + names[0]), 1);
    }
}

TEST_F(PrintScreenSaveTest, AReadOnlyFileIsReportedAndKept)
{
    ScratchFolder::WriteFile(target, "read only");
    ::chmod(target.c_str(), 0444);
    answer = target;
    EXPECT_FALSE(Save());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("読み取り専用"), std::string::npos) << messages[0];
    // The report names the full path of the file.
    EXPECT_NE(messages[0].find(target), std::string::npos) << messages[0];
    EXPECT_EQ(ScratchFolder::ReadFile(target), "read only");
}

TEST_F(PrintScreenSaveTest, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    ScratchFolder::WriteFile(target, "old page");
    answer = target;
    // Files may not grow beyond 100 bytes while the page is written: the write fails half way.
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{}, saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    limit.rlim_cur = 100;
    // Once the file size limit is lowered to 100 bytes, any page written is cut short.
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved_ok = Save();
    // The limit and the handler are restored straight after the save, before the checks read any
    // files.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(saved_ok);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ファイルの書き出しに失敗しました。");
    EXPECT_EQ(ScratchFolder::ReadFile(target), "old page");
    // The failed temporary file is removed, and only the old target is left.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"page.pdf"}) << "the temporary file is removed";

    // A folder that does not exist: nothing is written anywhere.
    messages.clear();
    // The parent folder does not exist, so no file can be created next to the target.
    answer = folder + "/missing/page.pdf";
    EXPECT_FALSE(Save());
    EXPECT_EQ(messages, std::vector<std::string>{"ファイルの書き出しに失敗しました。"});
}

TEST_F(PrintScreenSaveTest, AFileOnAnotherFileSystemIsReplacedInPlace)
{
    // The temporary file goes beside the target, never into the temporary folder, so a
    // target on another file system than $TMPDIR is replaced by a rename too.
    struct stat tmp{}, shm{};
    // The test is skipped when /dev/shm is missing or lies on the same device as the scratch
    // folder, because then there is no second file system to test.
    if (::stat(scratch.Path().c_str(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 || tmp.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system";
    std::string pattern = "/dev/shm/pvx-print.XXXXXX";
    // mkdtemp replaces the XXXXXX in the string itself, so pattern then holds the new folder's
    // path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string other = pattern + "/page.pdf";
    ScratchFolder::WriteFile(other, "old page");
    const auto before = std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator());
    answer = other;
    EXPECT_TRUE(Save());
    EXPECT_EQ(PdfPageCount(other), 1);
    // The other folder holds only page.pdf, so the temporary file was made there and renamed into
    // place.
    EXPECT_EQ(std::distance(fs::directory_iterator(pattern), fs::directory_iterator()), 1);
    // The scratch folder has as many entries as before, so nothing was written there.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()), before);
    fs::remove_all(pattern);
}

TEST_F(PrintScreenSaveTest, CancelWritesNothing)
{
    // No answer means the file dialog was cancelled. The save returns false without showing a
    // message or creating a file.
    answer.reset();
    EXPECT_FALSE(Save());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(FolderNames().empty());
}
