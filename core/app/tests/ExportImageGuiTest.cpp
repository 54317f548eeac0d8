// Export of one picture through the installed exporter plug-ins: over its own source, over
// another file, over a link, over a read-only file, failing and cancelled mid-way. Whatever
// happens, the file that was there is either replaced completely or left exactly as it was,
// the ".THM" sidecar of a TIFF file follows it, no temporary file is left behind, and the
// exporters' progress callback is the quiet one again afterwards.
#include "core/app/ExportImage.h"

#include "core/AppSettings.h"
#include "media/plugins/ExporterHost.h"
#include "media/image/ImageBuffer.h"
#include "media/plugins/ImporterHost.h"
#include "media/exif/ProfileChoice.h"
#include "media/util/ProfileSettings.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/LinkPlanter.h"
#include "platform/system/tests/LongFileNames.h"
#include "platform/system/tests/OtherUser.h"
#include "platform/system/tests/ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/dialogs/ExportProgressDlog.h"
#include "ui/dialogs/ProgressDlog.h"
#include "ui/dialogs/tests/DialogTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void MakePicture(CImageBuffer& picture, int width, int height, int shade)
{
    picture.Create(0, SIZE{width, height}, kImageTypeBgr24);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture.GetRowPointer(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(x * 255 / width);
            row[3 * x + 1] = static_cast<uint8_t>(y * 255 / height);
            row[3 * x + 2] = static_cast<uint8_t>(shade);
        }
    }
}

// The mean red of a picture file as Pillow reads it.
int MeanRed(const std::string& path)
{
    const std::string out = RunPythonOracle("import sys; from PIL import Image, ImageStat; "
                                            "print(int(ImageStat.Stat(Image.open(sys.argv[1]).convert('RGB')).mean[0] + 0.5))",
                                            {path})
                                .output;
    return out.empty() ? -1 : std::stoi(out);
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ExportImageTest : public ::testing::Test {
protected:
    ExportImageTest()
        : m_user(registry::kUserDirVariable, m_registry / "user"),
          m_machine(registry::kMachineDirVariable, m_registry / "machine")
    {
        fs::create_directories(m_dir / "out");
        registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVPI", "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
        m_quiet = CExporterHost::GetProgressCallback();
    }
    ~ExportImageTest() override { EXPECT_EQ(CExporterHost::GetProgressCallback(), m_quiet) << "callback restored"; }

    std::string Out(const std::string& name) const { return m_dir / ("out/" + name); }

    // Exports `picture` to `target` (with `source` as the EXIF source) and cancels the export
    // as soon as the exporter reports its first rows, when asked.
    int Export(CImageBuffer& picture, const std::string& source, const std::string& target, bool cancelMidway = false)
    {
        QTimer watcher;
        bool cancelled = false;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            const auto& open = CProgressDlog::GetOpenDialogs();
            if (!cancelMidway || cancelled || open.empty() || !open.front()->isVisible())
                return;
            // Positions 10 and 20 are the job's own; the exporter's rows come after.
            if (open.front()->GetJob().GetPosition() <= 20 || open.front()->GetJob().GetTotal() <= 100)
                return;
            m_positionAtCancel = open.front()->GetJob().GetPosition();
            m_totalAtCancel = open.front()->GetJob().GetTotal();
            QTest::mouseClick(open.front()->GetDlgItem(IDCANCEL), Qt::LeftButton);
            cancelled = true;
        });
        watcher.start(1);
        const int result = ExportImageFile(nullptr, &RunExportProgress, picture, ProfileChoice(), source, target);
        if (cancelMidway) {
            EXPECT_TRUE(cancelled) << "the export ended before it could be cancelled";
        }
        return result;
    }

    ScratchFolder m_dir;
    ScratchFolder m_registry;
    ScopedEnv m_user, m_machine;
    ProgramResources m_resources;
    MessageRecorder m_messages;
    ImageProgressProc m_quiet;
    int m_positionAtCancel = 0;
    int m_totalAtCancel = 0;
};

} // namespace

TEST_F(ExportImageTest, OverItsOwnSourceTheSourceIsReplacedAndItsExifKept)
{
    const std::string source = Out("photo.jpg");
    // A camera's file: EXIF directly after the start of the image, no JFIF segment.
    ASSERT_EQ(RunCommand({"convert", "-size", "320x240", "xc:rgb(20,200,40)", "-quality", "95", source}).status, 0);
    ASSERT_EQ(RunCommand({"exiftool", "-q", "-overwrite_original", "-JFIF:all=", "-Model=QV-Test", "-ExifVersion=0220",
                          "-DateTimeOriginal=2004:05:06 07:08:09", source})
                  .status,
              0);
    CImageBuffer picture;
    MakePicture(picture, 320, 240, 230);
    ASSERT_EQ(Export(picture, source, source), 0);
    EXPECT_NEAR(MeanRed(source), 230, 3) << "the new picture is in the file";
    const std::string exif = RunCommand({"exiftool", "-s3", "-Model", "-DateTimeOriginal", source}).output;
    EXPECT_EQ(exif, "QV-Test\n2004:05:06 07:08:09\n") << "EXIF taken from the source before it was replaced";
    EXPECT_EQ(FolderNames(m_dir / "out"), (std::vector<std::string>{"photo.jpg"}));
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(ExportImageTest, OverAnotherFileAndThroughALinkThePermissionsAndTheLinkStay)
{
    const std::string target = Out("other.jpg");
    ASSERT_EQ(RunCommand({"convert", "-size", "64x48", "xc:black", target}).status, 0);
    ::chmod(target.c_str(), 0640);
    fs::create_symlink("other.jpg", Out("link.jpg"));
    CImageBuffer picture;
    MakePicture(picture, 200, 100, 180);
    ASSERT_EQ(Export(picture, "", target), 0);
    EXPECT_NEAR(MeanRed(target), 180, 3);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));

    MakePicture(picture, 200, 100, 90);
    ASSERT_EQ(Export(picture, "", Out("link.jpg")), 0);
    EXPECT_TRUE(fs::is_symlink(Out("link.jpg")));
    EXPECT_NEAR(MeanRed(target), 90, 3) << "the file behind the link was replaced";
    EXPECT_EQ(FolderNames(m_dir / "out"), (std::vector<std::string>{"link.jpg", "other.jpg"}));
}

// The export writes a private temporary first; the picture it leaves must not keep that mode.
TEST_F(ExportImageTest, ANewPictureOfEachTypeFollowsTheUmask)
{
    CImageBuffer picture;
    MakePicture(picture, 64, 48, 120);
    for (const char* type : {"jpg", "tif", "bmp"}) {
        for (const auto& [umask, mode] : {std::pair<mode_t, mode_t>{077, 0600}, {022, 0644}, {002, 0664}}) {
            SCOPED_TRACE(std::string(type) + " " + std::to_string(umask));
            const std::string target = Out("new-" + std::to_string(umask) + "." + type);
            const mode_t before = ::umask(umask);
            const int result = Export(picture, "", target);
            ::umask(before);
            ASSERT_EQ(result, 0);
            EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(mode));
        }
    }
}

TEST_F(ExportImageTest, AReadOnlyTargetIsRefusedWithItsPath)
{
    const std::string target = Out("locked.jpg");
    ASSERT_EQ(RunCommand({"convert", "-size", "64x48", "xc:black", target}).status, 0);
    const std::string before = ScratchFolder::ReadFile(target);
    ::chmod(target.c_str(), 0444);
    CImageBuffer picture;
    MakePicture(picture, 64, 48, 200);
    EXPECT_EQ(Export(picture, "", target), 1);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, target + "\nこのファイルは読み取り専用です");
    EXPECT_EQ(ScratchFolder::ReadFile(target), before);
    EXPECT_EQ(FolderNames(m_dir / "out"), (std::vector<std::string>{"locked.jpg"}));
}

TEST_F(ExportImageTest, AFailedExportIsReportedOnceAfterTheDialogAndKeepsTheFile)
{
    const std::string target = Out("keep.jpg");
    ASSERT_EQ(RunCommand({"convert", "-size", "64x48", "xc:black", target}).status, 0);
    const std::string before = ScratchFolder::ReadFile(target);
    // JPEG files hold no 16-bit samples: the exporter refuses the picture.
    CImageBuffer picture;
    ASSERT_TRUE(picture.Create(0, SIZE{64, 48}, kImageTypeBgr48));
    EXPECT_EQ(Export(picture, "", target), 1);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, "ディスクがいっぱいです");
    EXPECT_FALSE(m_messages.shown[0].dialogOpen) << "shown after the progress dialog closed";
    EXPECT_EQ(ScratchFolder::ReadFile(target), before);
    EXPECT_EQ(FolderNames(m_dir / "out"), (std::vector<std::string>{"keep.jpg"}));

    // No exporter takes the extension.
    MakePicture(picture, 64, 48, 1);
    m_messages.shown.clear();
    EXPECT_EQ(Export(picture, "", Out("strange.xyz")), 1);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, "ファイルの書き出しに失敗しました。");
    EXPECT_EQ(FolderNames(m_dir / "out"), (std::vector<std::string>{"keep.jpg"}));
}

TEST_F(ExportImageTest, ATiffGetsItsThumbnailSidecarAndAJpegNone)
{
    CImageBuffer picture;
    MakePicture(picture, 300, 200, 250);
    ASSERT_EQ(Export(picture, "", Out("a.tif")), 0);
    ASSERT_EQ(Export(picture, "", Out("b.jpg")), 0);
    EXPECT_EQ(FolderNames(m_dir / "out"), (std::vector<std::string>{"a.THM", "a.tif", "b.jpg"}));
    const CommandResult tiffinfo = RunCommand({"tiffinfo", Out("a.tif")}, ErrorOutput::Discarded);
    EXPECT_EQ(tiffinfo.status, 0);
    const std::string& info = tiffinfo.output;
    EXPECT_NE(info.find("Image Width: 300 Image Length: 200"), std::string::npos) << info;
    EXPECT_NEAR(MeanRed(Out("a.THM")), 250, 12) << "the sidecar shows this picture";

    // Replacing the TIFF replaces its sidecar too.
    MakePicture(picture, 300, 200, 10);
    ASSERT_EQ(Export(picture, "", Out("a.tif")), 0);
    EXPECT_NEAR(MeanRed(Out("a.tif")), 10, 3);
    EXPECT_LT(MeanRed(Out("a.THM")), 60);
    EXPECT_EQ(FolderNames(m_dir / "out"), (std::vector<std::string>{"a.THM", "a.tif", "b.jpg"}));
}

// Every name Linux takes is exported to, first as a new file and then over it (through the
// temporary beside it), and a TIFF's sidecar, named after it, follows it at every length.
TEST_F(ExportImageTest, NamesUpToTheLongestAreExportedAndReplaced)
{
    CImageBuffer picture;
    for (const char* extension : {".jpg", ".tif", ".bmp"})
        for (const bool japanese : {false, true})
            for (const size_t length : kLongNameLengths) {
                const std::string name = NameOfLength(length, japanese, extension);
                SCOPED_TRACE(name);
                fs::remove_all(m_dir / "out");
                fs::create_directories(m_dir / "out");
                MakePicture(picture, 32, 24, 40);
                ASSERT_EQ(Export(picture, "", Out(name)), 0);
                MakePicture(picture, 32, 24, 220);
                ASSERT_EQ(Export(picture, "", Out(name)), 0);
                EXPECT_NEAR(MeanRed(Out(name)), 220, 3);
                std::vector<std::string> want{name};
                if (std::string_view(extension) == ".tif")
                    want.insert(want.begin(), name.substr(0, name.size() - 4) + ".THM");
                EXPECT_EQ(FolderNames(m_dir / "out"), want);
            }
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(ExportImageTest, ACancelMidwayKeepsTheFileAndItsSidecarAndShowsNothing)
{
    CImageBuffer small;
    MakePicture(small, 300, 200, 250);
    ASSERT_EQ(Export(small, "", Out("big.tif")), 0);
    ASSERT_EQ(Export(small, "", Out("big.jpg")), 0);
    const std::string tiff = ScratchFolder::ReadFile(Out("big.tif"));
    const std::string sidecar = ScratchFolder::ReadFile(Out("big.THM"));
    const std::string jpeg = ScratchFolder::ReadFile(Out("big.jpg"));

    CImageBuffer picture;
    MakePicture(picture, 4000, 3000, 5);
    for (const char* name : {"big.tif", "big.jpg"}) {
        EXPECT_EQ(Export(picture, "", Out(name), true), 1) << name;
        EXPECT_LT(m_positionAtCancel, m_totalAtCancel) << name << ": cancelled before the end";
    }
    EXPECT_TRUE(m_messages.shown.empty());
    EXPECT_EQ(ScratchFolder::ReadFile(Out("big.tif")), tiff);
    EXPECT_EQ(ScratchFolder::ReadFile(Out("big.THM")), sidecar);
    EXPECT_EQ(ScratchFolder::ReadFile(Out("big.jpg")), jpeg);
    EXPECT_EQ(FolderNames(m_dir / "out"), (std::vector<std::string>{"big.THM", "big.jpg", "big.tif"}));
}

// In a folder others can write, a link planted under the export's temporary name in the moment
// the exporter removes the reserved file never takes the picture into the file it leads to, and
// a link found under the sidecar's name is replaced rather than written through.
TEST_F(ExportImageTest, LinksPlantedInTheTargetsFolderAreNeverWrittenThrough)
{
    ScratchFolder elsewhere;
    const std::string victim = elsewhere / "victim.txt";
    ScratchFolder::WriteFile(victim, "someone else's file");
    CImageBuffer picture;
    MakePicture(picture, 64, 48, 200);
    ASSERT_EQ(Export(picture, "", Out("photo.tif")), 0);
    const std::string before = ScratchFolder::ReadFile(Out("photo.tif"));

    MakePicture(picture, 64, 48, 20);
    {
        ScopedLinkPlanter planter([&](const std::string& unlinked) {
            const fs::path path(unlinked);
            const bool temporary = path.parent_path() == fs::path(Out("")).parent_path() &&
                                   path.filename().string().starts_with("Exp");
            return temporary && ScopedLinkPlanter::Planted() == 0 ? victim : std::string();
        });
        EXPECT_EQ(Export(picture, "", Out("photo.tif")), 1);
        EXPECT_EQ(ScopedLinkPlanter::Planted(), 1) << "no temporary was removed to plant the link at";
    }
    EXPECT_EQ(ScratchFolder::ReadFile(victim), "someone else's file");
    EXPECT_EQ(ScratchFolder::ReadFile(Out("photo.tif")), before);
    EXPECT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(FolderNames(m_dir / "out"), (std::vector<std::string>{"photo.THM", "photo.tif"}));

    fs::create_symlink(victim, Out("other.THM"));
    ASSERT_EQ(Export(picture, "", Out("other.tif")), 0);
    EXPECT_EQ(ScratchFolder::ReadFile(victim), "someone else's file");
    EXPECT_FALSE(fs::is_symlink(Out("other.THM")));
    EXPECT_LT(MeanRed(Out("other.THM")), 60) << "the sidecar shows the picture";
}

// A name in /tmp that another local user took with a link into the user's home: the export does
// not follow it, says it could not write, and the user's file there stays as it was.
TEST_F(ExportImageTest, ALinkAnotherUserPlantedInTmpIsNotExportedThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "playing another user needs root";
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0711), 0);
    const std::string tmp = m_dir / "tmp";
    ASSERT_TRUE(MakeSharedFolder(tmp));
    const std::string mine = Out("mine.jpg");
    ASSERT_EQ(RunCommand({"convert", "-size", "64x48", "xc:black", mine}).status, 0);
    const std::string before = ScratchFolder::ReadFile(mine);
    ASSERT_TRUE(PlantLinkAs(kNobody, mine, tmp + "/photo.jpg"));

    CImageBuffer picture;
    MakePicture(picture, 64, 48, 200);
    EXPECT_EQ(Export(picture, "", tmp + "/photo.jpg"), 1);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, "ファイルの書き出しに失敗しました。");
    EXPECT_EQ(ScratchFolder::ReadFile(mine), before);
    EXPECT_EQ(FolderNames(tmp), (std::vector<std::string>{"photo.jpg"}));
    EXPECT_TRUE(fs::is_symlink(tmp + "/photo.jpg"));
}
