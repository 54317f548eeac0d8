/*
 * Tests the application settings and paths against a private registry. Each fixture points the
 * user and machine registry folders into a scratch folder through environment variables, resets
 * the global settings and selects the user root and the base key. The tests check the defaults,
 * saving and reloading of preferences, values that the install step leaves in the machine file,
 * the home path and the folders derived from it, the size limits on importable pictures, thumbnail
 * sidecar files, the document extension and the clipboard formats.
 */
#include "core/AppSettings.h"

#include "media/image/ImageBuffer.h"
#include "media/image/ImageType.h"
#include "media/util/ProfileSettings.h"
#include "platform/system/ProgramPath.h"
#include "platform/system/Registry.h"
#include "platform/system/testsupport/RunCommand.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kBase = "SOFTWARE\\Pelora\\PVPI";
constexpr const char* kPreference = "SOFTWARE\\Pelora\\PVPI\\Preference";

// A registry of the test's own: a user folder and a machine folder in a scratch folder.
class AppSettingsTest : public ::testing::Test {
protected:
    // m_scratch is declared before m_user and m_machine, so it is built first and its paths exist
    // when the variables are set; the two ScopedEnv members are destroyed before the folder.
    AppSettingsTest()
        : m_user(registry::kUserDirVariable, m_scratch / "user"),
          m_machine(registry::kMachineDirVariable, m_scratch / "machine")
    {
        fs::create_directories(m_scratch / "machine");
        SetSettingsRoot(HKEY_CURRENT_USER);
        SetSettingsPath(kBase);
        // The settings are global, so each test starts from a default-constructed value rather
        // than from what the previous test left behind.
        GetAppSettings() = AppSettings{};
    }

    // Writes a value into the install step's machine file itself (not the overlay).
    void WriteMachineFile(const std::string& key, const std::string& name, const RegValue& value)
    {
        // UpdateFile applies the lambda to the machine file's contents; a failed update stops the
        // test at once.
        ASSERT_TRUE(registry::UpdateFile(registry::MachineFilePath(), "machine",
                                         [&](RegistryFile& f) { return f.Set(key, name, value); }));
    }

    ScratchFolder m_scratch;
    ScopedEnv m_user;
    ScopedEnv m_machine;
};

TEST_F(AppSettingsTest, DefaultsWithAnEmptyRegistry)
{
    // The value is set away from its default first, to show that LoadAppSettings resets
    // showDateTime to 1 when nothing is stored.
    GetAppSettings().showDateTime = 7;
    LoadAppSettings();
    const AppSettings& s = GetAppSettings();
    EXPECT_EQ(s.userName, "");
    EXPECT_EQ(s.hiFiImage, 1);
    EXPECT_EQ(s.showDateTime, 1);
    EXPECT_EQ(s.attachPlayer, 0);
    EXPECT_EQ(s.resizeMailImage, 0);
    // 95 and the built-in web address are what the getters return when no value is stored.
    EXPECT_EQ(GetCompressionSetting(), 95);
    EXPECT_EQ(GetWebSiteURL(), kDefaultWebSiteUrl);
}

TEST_F(AppSettingsTest, SavedPreferencesComeBackAndTheUserNameSurvivesTheMachineRoot)
{
    // With a user name already in the machine file, the test can see that saving leaves that file
    // unchanged.
    WriteMachineFile(kPreference, "UserName", RegValue::FromString("installer"));
    const std::string machineBefore = ScratchFolder::ReadFile(registry::MachineFilePath());

    AppSettings& s = GetAppSettings();
    // The aggregate order, borne out by the checks below, is userName, hiFiImage, showDateTime,
    // attachPlayer, resizeMailImage.
    s = {"山田 太郎", 0, 0, 1, 1};
    SaveAppSettings();
    s = AppSettings{};
    LoadAppSettings();

    EXPECT_EQ(s.userName, "山田 太郎");
    EXPECT_EQ(s.hiFiImage, 1); // never read: always 1
    EXPECT_EQ(s.showDateTime, 0);
    EXPECT_EQ(s.attachPlayer, 1);
    EXPECT_EQ(s.resizeMailImage, 1);
    // The integers live under the user's root; the name went to the overlay, not the machine file.
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, kPreference, "HiFiImage"), 0u);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, kPreference, "AttachPlayer"), 1u);
    EXPECT_EQ(ScratchFolder::ReadFile(registry::MachineFilePath()), machineBefore);
    EXPECT_TRUE(fs::exists(registry::MachineOverlayFilePath()));
}

TEST_F(AppSettingsTest, TheReadersUserNameLivesUnderTheUsersRoot)
{
    // The reader keeps every value under the user's root, its name included: the machine's
    // name (the authoring program's) is not the reader's.
    SetSettingsPath("SOFTWARE\\Pelora\\PVReader");
    WriteMachineFile("SOFTWARE\\Pelora\\PVReader\\Preference", "UserName", RegValue::FromString("installer"));
    LoadAppSettings(HKEY_CURRENT_USER);
    EXPECT_EQ(GetAppSettings().userName, "");

    GetAppSettings().userName = "読者";
    SaveAppSettings(HKEY_CURRENT_USER);
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, "SOFTWARE\\Pelora\\PVReader\\Preference", "UserName"), "読者");
    // No overlay file is written, because the name went under the user's root.
    EXPECT_FALSE(fs::exists(registry::MachineOverlayFilePath()));
    GetAppSettings() = AppSettings{};
    LoadAppSettings(HKEY_CURRENT_USER);
    EXPECT_EQ(GetAppSettings().userName, "読者");
}

TEST_F(AppSettingsTest, MachineValuesFromTheInstallStep)
{
    WriteMachineFile(kPreference, "UserName", RegValue::FromString("installer"));
    WriteMachineFile(kPreference, "Compression", RegValue::FromDword(80));
    WriteMachineFile(kPreference, "URL", RegValue::FromString("https://example.org/x"));
    LoadAppSettings();
    EXPECT_EQ(GetAppSettings().userName, "installer");
    EXPECT_EQ(GetCompressionSetting(), 80);
    EXPECT_EQ(GetWebSiteURL(), "https://example.org/x");

    // A value of the wrong kind reads as the default; an empty address as the built-in one.
    WriteMachineFile(kPreference, "Compression", RegValue::FromString("80"));
    WriteMachineFile(kPreference, "URL", RegValue::FromString(""));
    // The getters read the registry on each call, so values written after LoadAppSettings show at
    // once.
    EXPECT_EQ(GetCompressionSetting(), 95);
    EXPECT_EQ(GetWebSiteURL(), kDefaultWebSiteUrl);
}

TEST_F(AppSettingsTest, EmptyHomePathMeansTheProgramFolder)
{
    // With no HomePath stored, every derived folder is the program folder followed by a slash.
    const std::string program = GetProgramFolder() + "/";
    EXPECT_EQ(GetHomePath(), program);
    EXPECT_EQ(GetImporterSearchPath(), program + "Importer/*.gim");
    EXPECT_EQ(GetExporterSearchPath(), program + "Exporter/*.gex");
    EXPECT_EQ(MakeImporterPattern(), program + "Importer/*.gim");
    EXPECT_EQ(GetProfilesFolder(), program + "Profiles");
    EXPECT_EQ(GetReaderFolder(), program + "Reader");
}

TEST_F(AppSettingsTest, HomePathIsCreatedAndEndsInASeparator)
{
    const std::string home = m_scratch / "home/sub";
    // HomePath is read from the base key, not from Preference, and GetHomePath creates the folder
    // when it is missing.
    WriteMachineFile(kBase, "HomePath", RegValue::FromString(home));
    EXPECT_EQ(GetHomePath(), home + "/");
    EXPECT_TRUE(fs::is_directory(home));
    EXPECT_EQ(GetHomeFolder(), home + "/");
    EXPECT_EQ(GetImporterSearchPath(), home + "/Importer/*.gim");
    EXPECT_EQ(GetProfilesFolder(), home + "/Profiles");
    EXPECT_EQ(GetReaderFolder(), home + "/Reader");
    // A value under the section is not the home path.
    WriteMachineFile(kPreference, "HomePath", RegValue::FromString("/elsewhere"));
    EXPECT_EQ(GetHomePath(), home + "/");
}

// The real JPEG importer of the build's program folder, over pictures made by ImageMagick.
TEST_F(AppSettingsTest, ImportablePicturesHaveSizesWithinTheLimits)
{
    // The home path points at the build's bin folder, so CanImportFile finds the real importer
    // there.
    WriteMachineFile(kBase, "HomePath", RegValue::FromString(std::string(PVX_BINARY_DIR) + "/bin"));
    const struct {
        int width;
        int height;
        bool importable;
    } cases[] = {{3840, 8, true}, {8, 8, true}, {3841, 100, false}, {7, 100, false}, {100, 7, false}};
    for (const auto& c : cases) {
        const std::string picture = m_scratch / (std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg");
        // convert makes each case a solid red JPEG of the given size; a nonzero exit status fails
        // the test.
        ASSERT_EQ(RunCommand({"convert", "-size", std::to_string(c.width) + "x" + std::to_string(c.height), "xc:red", picture})
                      .status,
                  0);
        EXPECT_TRUE(CanImportFile(picture)) << picture;
        EXPECT_EQ(IsImportableImageFile(picture), c.importable) << picture;
    }
    const std::string text = m_scratch / "note.jpg";
    ScratchFolder::WriteFile(text, "not a picture");
    // Text under a .jpg name is not importable, and neither is a missing file or an unknown
    // extension.
    EXPECT_FALSE(CanImportFile(text));
    EXPECT_FALSE(IsImportableImageFile(m_scratch / "missing.jpg"));
    EXPECT_FALSE(IsImportableImageFile(m_scratch / "doc.xyz"));
}

TEST(AppPaths, ThumbnailSidecarPath)
{
    // The sidecar path replaces only the last extension with .THM, or appends .THM when there is
    // none; a dot in a folder name is not an extension.
    const struct {
        const char* picture;
        const char* sidecar;
    } cases[] = {
        {"/a/b/IMG_0001.JPG", "/a/b/IMG_0001.THM"},
        {"/a/b.c/photo", "/a/b.c/photo.THM"},
        {"/a/写真.tif", "/a/写真.THM"},
        {"name.jpeg", "name.THM"},
        {"/a/x.tar.gz", "/a/x.tar.THM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetThumbnailSidecarPath(c.picture), c.sidecar) << c.picture;
}

TEST(AppPaths, ThumbnailSidecarIsReplacedAndRemoved)
{
    ScratchFolder scratch;
    const std::string picture = scratch / "IMG.JPG";
    const std::string sidecar = scratch / "IMG.THM";
    // Empty thumbnail data writes no file and still reports success.
    EXPECT_TRUE(WriteThumbnailSidecar(picture, ""));
    EXPECT_FALSE(fs::exists(sidecar));
    EXPECT_TRUE(WriteThumbnailSidecar(picture, "old thumbnail"));
    EXPECT_TRUE(WriteThumbnailSidecar(picture, "new"));
    EXPECT_EQ(ScratchFolder::ReadFile(sidecar), "new");
    RemoveThumbnailSidecar(picture);
    EXPECT_FALSE(fs::exists(sidecar));
    RemoveThumbnailSidecar(picture); // already gone: no failure

    // A folder that can't be written keeps the old sidecar and reports the failure.
    ASSERT_TRUE(WriteThumbnailSidecar(picture, "kept"));
    ::chmod(scratch.Path().c_str(), 0500);
    if (::access(scratch.Path().c_str(), W_OK) != 0) { // root writes anyway
        EXPECT_FALSE(WriteThumbnailSidecar(picture, "lost"));
        EXPECT_EQ(ScratchFolder::ReadFile(sidecar), "kept");
    }
    ::chmod(scratch.Path().c_str(), 0700);
}

TEST(AppPaths, ThumbnailSidecarFromAPicture)
{
    ScratchFolder scratch;
    CImageBuffer picture;
    ASSERT_TRUE(picture.Create(0, SIZE{400, 100}, kImageTypeBgr24));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) {
            uint8_t* p = picture.GetRowPointer(y) + 3 * x;
            p[0] = 0, p[1] = 0, p[2] = 255; // red
        }
    const std::string tif = scratch / "写真.tif";
    // The sidecar name comes from the picture's name, so 写真.tif gives 写真.THM beside it.
    ASSERT_TRUE(WriteThumbnailSidecarFromImage(picture, tif));
    // A JPEG of 160 x 120 that Pillow reads: the picture fitted in, white around it.
    const std::string out = PythonOracleOutput(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nrgb = im.convert('RGB')\n"
        "print(im.format, im.size, rgb.getpixel((80, 60)), rgb.getpixel((80, 2)))\n",
        {scratch / "写真.THM"});
    // A 4:1 picture fitted into 160 by 120 is scaled to 160 by 40, so the centre pixel is red and
    // row 2 lies outside the picture, in white.
    EXPECT_EQ(out.substr(0, 15), "JPEG (160, 120)") << out;
    EXPECT_NE(out.find(") (25"), std::string::npos) << out; // red centre, roughly
    EXPECT_NE(out.find("(255, 255, 255)\n"), std::string::npos) << out; // white band above
}

TEST(AppPaths, MessageDocumentExtension)
{
    const struct {
        const char* path;
        bool pvx;
    } cases[] = {
        {"/a/doc.pvx", true}, {"/a/DOC.PVX", true}, {"x.Pvx", true},  {"/a/doc.pvx.jpg", false},
        {"/a.pvx/doc", false}, {"/a/pvx", false},   {"/a/.pvx", false}, {"/a/doc.pvxx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPVXFile(c.path), c.pvx) << c.path;
}

TEST(AppClipboard, FourFormatsRegisteredInOrder)
{
    // A second registration returns the same ids, and the ids rise in the order of
    // kClipboardFormatNames.
    const auto& ids = RegisterClipboardFormats();
    EXPECT_EQ(RegisterClipboardFormats(), ids);
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_NE(ids[i], 0u);
        if (i > 0) {
            EXPECT_GT(ids[i], ids[i - 1]);
        }
        EXPECT_EQ(FindClipboardFormat(kClipboardFormatNames[i]), ids[i]);
    }
    // Each ClipboardFormat value maps to the id registered under its name, and a name never
    // registered gives 0.
    EXPECT_EQ(GetClipboardFormat(ClipboardFormat::PathList), FindClipboardFormat("VarosenKezPathListCF"));
    EXPECT_EQ(FindClipboardFormat("CF_TEXT"), 0u);
}

} // namespace
