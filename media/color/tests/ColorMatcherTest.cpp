// Colour matching in the programs: the settings, the matcher's decisions and the engine's
// records, profile bytes and profile paths.
#include "camlib/Develib2.h"
#include "media/color/ColorEngine.h"
#include "media/color/ColorMatcher.h"
#include "media/color/ColorSettings.h"
#include "media/exif/ExifData.h"
#include "media/exif/ExifDisplay.h"
#include "camlib/tests/ZrwWriter.h"
#include "media/util/ProfileSettings.h"
#include "platform/archive/File.h"
#include "platform/system/Registry.h"
#include "platform/system/tests/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// A private folder whose path ends in '/'.
class ScratchDir {
public:
    // Lets paths be built by plain concatenation, as in Path() + "home".
    std::string Path() const { return m_folder.Path() + "/"; }

private:
    ::ScratchFolder m_folder;
};

// Records what the matcher hands to the engine instead of calling the library.
class RecordingEngine : public CColorEngine {
public:
    // The entry is 'i', 'd' or 'p' for input, display or printer. Both choices are copied, so they
    // can be inspected after the matcher's own values are gone.
    struct Call {
        char entry;
        ProfileChoice source, destination;
    };
    // Returns true without touching the pixels, so the tests can pass nullptr buffers.
    bool MatchColors(const ProfileChoice& s, const ProfileChoice& d, ImageType, uint8_t*, int, int, int) override
    {
        calls.push_back({'i', s, d});
        return true;
    }
    bool MatchDisplayColors(const ProfileChoice& s, const ProfileChoice& d, ImageType, uint8_t*, int, int, int) override
    {
        calls.push_back({'d', s, d});
        return true;
    }
    bool MatchPrinterColors(const ProfileChoice& s, const ProfileChoice& d, ImageType, uint8_t*, int, int, int) override
    {
        calls.push_back({'p', s, d});
        return true;
    }
    // Accumulates across every matcher that shares this engine, so the tests index it by the
    // running count.
    std::vector<Call> calls;
};

// "HomePath" of the machine root pointing at `home`, in registry files of the test's own.
class HomeAt {
public:
    // Members are built in declaration order, so m_registry exists before its path is handed to
    // both environment variables.
    explicit HomeAt(const std::string& home)
        : m_user(registry::kUserDirVariable, m_registry.Path()), m_machine(registry::kMachineDirVariable, m_registry.Path())
    {
        // The settings path is set before any write and cleared with "" by the destructor.
        SetSettingsPath(kBaseKey);
        // An empty home writes no HomePath, which gives the no-home case.
        if (!home.empty())
            registry::WriteString(HKEY_LOCAL_MACHINE, kBaseKey, "HomePath", home);
    }
    ~HomeAt() { SetSettingsPath(""); }

private:
    static constexpr const char* kBaseKey = "SOFTWARE\\Pelora\\PVPI";
    ::ScratchFolder m_registry;
    ScopedEnv m_user;
    ScopedEnv m_machine;
};

// Only the switches and the working space are set; the display and printer profile paths stay
// empty.
ColorSettings Settings(int master, int display, int printer, int kind, std::string path = {})
{
    ColorSettings s;
    s.master = master, s.display = display, s.printer = printer, s.colorSpaceKind = kind;
    s.colorSpacePath = std::move(path);
    return s;
}

struct Progress {
    std::vector<int> done;
    // Checks that total is 100, casts user back to the Progress that registered it, and returns 0.
    static int32_t Proc(int32_t done, int32_t total, intptr_t user)
    {
        EXPECT_EQ(total, 100);
        reinterpret_cast<Progress*>(user)->done.push_back(done);
        return 0;
    }
};

} // namespace

// Worked values: 6 maps to 16, 14 to 24, 19 to 32, while 23 and anything below 1 map to 0.
TEST(ColorSettings, KindsAndChanges)
{
    const struct {
        int kind, id;
    } kinds[] = {{1, 1}, {5, 5}, {6, 16}, {14, 24}, {17, 27}, {18, 28}, {19, 32}, {22, 35}, {23, 0}, {0, 0}, {-1, 0}};
    for (const auto& k : kinds)
        EXPECT_EQ(MapProfileKind(k.kind), k.id) << k.kind;
    const ColorSettings a = Settings(1, 0, 1, 6);
    // The result is ignored because the settings left by earlier code are unknown; only the repeat
    // must report no change.
    SetColorSettings(a);
    EXPECT_FALSE(SetColorSettings(a));
    ColorSettings b = a;
    b.displayProfilePath = "/x.icc";
    // Changing a single path counts as a change.
    EXPECT_TRUE(SetColorSettings(b));
    ColorSettings out;
    GetColorSettings(out);
    EXPECT_EQ(out, b);
    // Resets to all-off so later code starts from the default.
    SetColorSettings(ColorSettings{});
}

TEST(ColorMatcher, InputMatchingDecisions)
{
    RecordingEngine engine;
    CByteBlob none, embedded(std::vector<uint8_t>{1, 2, 3});
    // Master switch off: reported as done, no library call.
    SetColorSettings(Settings(0, 1, 1, 6));
    {
        CColorMatcher matcher(&engine);
        Progress p;
        matcher.SetProgress(&Progress::Proc, reinterpret_cast<intptr_t>(&p));
        // Master off returns 1 and reports 100 once; nullptr pixels are fine because nothing is
        // matched.
        EXPECT_EQ(matcher.MatchInput(none, kImageTypeRgb24, "QV-10", 0, nullptr, 1, 1, 3), 1);
        EXPECT_EQ(p.done, std::vector<int>{100});
        EXPECT_FALSE(matcher.IsDisplayMatchingOn());
    }
    // An embedded working space skips input matching.
    SetColorSettings(Settings(1, 0, 0, 17));
    // Working-space kind 17 is skipped, so no engine call is recorded.
    EXPECT_EQ(CColorMatcher(&engine).MatchInput(none, kImageTypeRgb24, "QV-10", 0, nullptr, 1, 1, 3), 1);
    EXPECT_TRUE(engine.calls.empty());
    // No camera profile: the source is kind 14; the image's own profile wins over it.
    SetColorSettings(Settings(1, 0, 0, 6));
    CColorMatcher matcher(&engine);
    SetColorSettings(Settings(0, 0, 0, 6));  // later changes do not reach it
    // The engine is still called: the source is kind none and the destination is working-space
    // kind 6.
    EXPECT_EQ(matcher.MatchInput(none, kImageTypeRgb24, "QV-10", 0, nullptr, 1, 1, 3), 1);
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].source.GetKind(), ProfileChoice::kKindNone);
    EXPECT_EQ(engine.calls[0].destination.GetKind(), 6);
    // The embedded bytes become the source instead of any camera lookup.
    EXPECT_EQ(matcher.MatchInput(embedded, kImageTypeRgb24, "QV-10", 0, nullptr, 1, 1, 3), 1);
    EXPECT_TRUE(engine.calls[1].source.HasBytes());
    // A null engine gives 0 although master is off, since the engine check comes first.
    EXPECT_EQ(CColorMatcher(nullptr).MatchInput(none, kImageTypeRgb24, "", 0, nullptr, 1, 1, 3), 0);
    SetColorSettings(ColorSettings{});
}

TEST(ColorMatcher, CameraAndMonitorProfilePaths)
{
    ScratchDir dir;
    const std::string base = dir.Path();
    std::filesystem::create_directories(base + "Profiles/CameraProfiles");
    std::ofstream(base + "Profiles/CameraProfiles/QV-10_jprof.icc") << "x";
    std::ofstream(base + "Profiles/CameraProfiles/QV-10_rprof.icc") << "x";
    std::ofstream(base + "Profiles/CameraProfiles/A_B_jprof.icc") << "x";
    const std::string profiles = base + "Profiles";
    RecordingEngine engine;
    EXPECT_EQ(engine.GetCameraProfilePath(profiles, "QV-10", 0), base + "Profiles/CameraProfiles/QV-10_jprof.icc");
    EXPECT_EQ(engine.GetCameraProfilePath(profiles, "QV-10", 1), base + "Profiles/CameraProfiles/QV-10_jprof.icc");
    EXPECT_EQ(engine.GetCameraProfilePath(profiles, "QV-10", 2), base + "Profiles/CameraProfiles/QV-10_rprof.icc");
    // Kind 3 has no suffix, so there is no path even though the model has files.
    EXPECT_EQ(engine.GetCameraProfilePath(profiles, "QV-10", 3), "");
    // A model without a file gives "".
    EXPECT_EQ(engine.GetCameraProfilePath(profiles, "QV-20", 0), "");
    // Models from EXIF are file names, never paths.
    EXPECT_EQ(engine.GetCameraProfilePath(profiles, "A/B", 0), base + "Profiles/CameraProfiles/A_B_jprof.icc");
    EXPECT_EQ(engine.GetCameraProfilePath(profiles, "A\\B", 0), base + "Profiles/CameraProfiles/A_B_jprof.icc");
    // The slashes become '_', but ".." remains, so the result is refused.
    EXPECT_EQ(engine.GetCameraProfilePath(profiles, "../CameraProfiles/QV-10", 0), "");
    // The embedded NUL refuses the model even though "QV-10" alone would match.
    EXPECT_EQ(engine.GetCameraProfilePath(profiles, std::string("QV-10\0x", 7), 0), "");
    EXPECT_EQ(engine.GetCameraProfilePath(profiles, "", 0), "");

    // Neither the given file nor the MonitorProfiles folder exists yet, so the result is "".
    EXPECT_EQ(engine.GetMonitorProfilePath(profiles, base + "none.icc"), "");
    std::filesystem::create_directories(base + "Profiles/MonitorProfiles");
    // Once the folder exists, an empty profile path falls back to it, with a trailing '/'.
    EXPECT_EQ(engine.GetMonitorProfilePath(profiles, ""), base + "Profiles/MonitorProfiles/");
    std::ofstream(base + "screen.icc") << "x";
    // An existing file is returned as given, even outside the profiles folder.
    EXPECT_EQ(engine.GetMonitorProfilePath(profiles, base + "screen.icc"), base + "screen.icc");

    SetColorSettings(ColorSettings{});
}

// The profiles are the home folder's, wherever "HomePath" puts it; without one, the program's.
TEST(ColorMatcher, ProfilesComeFromTheHomeFolder)
{
    ScratchDir dir;
    const std::string home = dir.Path() + "home";
    std::filesystem::create_directories(home + "/Profiles/CameraProfiles");
    std::filesystem::create_directories(home + "/Profiles/MonitorProfiles");
    std::ofstream(home + "/Profiles/CameraProfiles/QV-10_rprof.icc") << "x";
    RecordingEngine engine;
    SetColorSettings(Settings(1, 1, 0, 6));
    {
        HomeAt at(home);
        CColorMatcher matcher(&engine);
        // File kind 2 selects the _rprof file from the home's CameraProfiles folder.
        EXPECT_EQ(matcher.MatchInput(CByteBlob(), kImageTypeRgb24, "QV-10", 2, nullptr, 1, 1, 3), 1);
        EXPECT_EQ(matcher.MatchForDisplay(CByteBlob(), kImageTypeBgr24, nullptr, 1, 1, 3), 1);
        ASSERT_EQ(engine.calls.size(), 2u);
        EXPECT_EQ(engine.calls[0].source.GetPath(), home + "/Profiles/CameraProfiles/QV-10_rprof.icc");
        // No display profile path is set, so the destination is the home's MonitorProfiles folder.
        EXPECT_EQ(engine.calls[1].destination.GetPath(), home + "/Profiles/MonitorProfiles/");
    }
    {
        HomeAt none("");
        CColorMatcher matcher(&engine);
        EXPECT_EQ(matcher.MatchInput(CByteBlob(), kImageTypeRgb24, "QV-10", 2, nullptr, 1, 1, 3), 1);
        ASSERT_EQ(engine.calls.size(), 3u);
        // Without HomePath the lookup finds nothing here, so the source falls back to kind none.
        EXPECT_EQ(engine.calls[2].source.GetKind(), ProfileChoice::kKindNone) << "not in the program's folder";
    }
    SetColorSettings(ColorSettings{});
}

TEST(ColorMatcher, DisplayAndPrinterDecisions)
{
    RecordingEngine engine;
    CByteBlob embedded(std::vector<uint8_t>{9, 9});
    ScratchDir dir;
    // The home folder is never created, so no monitor profile folder is found.
    HomeAt at(dir.Path() + "empty-home");
    // Master and printer are on, display is off, and the working space has embedded kind 17.
    SetColorSettings(Settings(1, 0, 1, 17));
    CColorMatcher matcher(&engine);
    EXPECT_EQ(matcher.MatchForDisplay(embedded, kImageTypeBgr24, nullptr, 1, 1, 3), 1);  // switched off
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(matcher.MatchForPrinter(embedded, kImageTypeBgr24, nullptr, 1, 1, 3), 1);
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].entry, 'p');
    EXPECT_TRUE(engine.calls[0].source.HasBytes());  // the image's own profile
    // There is no printer path and no MonitorProfiles folder, so the destination is kind none.
    EXPECT_EQ(engine.calls[0].destination.GetKind(), ProfileChoice::kKindNone);
    // A working-space path takes precedence over the image's embedded bytes.
    SetColorSettings(Settings(1, 1, 0, 6, "/work.icc"));
    CColorMatcher second(&engine);
    EXPECT_EQ(second.MatchForDisplay(embedded, kImageTypeBgr24, nullptr, 1, 1, 3), 1);
    EXPECT_EQ(engine.calls[1].source.GetPath(), "/work.icc");
    SetColorSettings(ColorSettings{});
}

TEST(ColorEngine, MatchesThroughDevelib)
{
    // A real engine, so Develib2 is started for this test and ended with it.
    CColorEngine engine;
    std::vector<uint8_t> rgb = {200, 30, 40, 10, 220, 90, 255, 255, 255, 0, 0, 0};
    // The same four pixels as rgb, with each pixel's channels reversed.
    std::vector<uint8_t> bgr = {40, 30, 200, 90, 220, 10, 255, 255, 255, 0, 0, 0};
    ProfileChoice srgb, adobe;
    srgb.SetKind(14);
    adobe.SetKind(7);  // id 17
    ASSERT_TRUE(engine.MatchColors(srgb, adobe, kImageTypeRgb24, rgb.data(), 2, 2, 6));
    ASSERT_TRUE(engine.MatchColors(srgb, adobe, kImageTypeBgr24, bgr.data(), 2, 2, 6));
    EXPECT_EQ(engine.GetLastResult(), 0);
    // Each RGB result must equal the BGR result with its channels reversed.
    for (int px = 0; px < 4; ++px)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgb[size_t(px) * 3 + c], bgr[size_t(px) * 3 + 2 - c]);
    EXPECT_NE(rgb[0], 200);  // saturated red moves inside the wider space
    // Types the library cannot take, and sizes its record cannot hold: no call.
    std::vector<uint8_t> grey(16, 7);
    // An unsupported type fails before any call and leaves the buffer unchanged.
    EXPECT_FALSE(engine.MatchColors(srgb, adobe, kImageTypeGrey8, grey.data(), 4, 4, 4));
    EXPECT_EQ(grey, std::vector<uint8_t>(16, 7));
    // A width of 70000 is above 0xFFFF and is refused before the library sees the undersized
    // buffer.
    EXPECT_FALSE(engine.MatchColors(srgb, adobe, kImageTypeRgb24, grey.data(), 70000, 1, 0));
    // Cancel through the engine's callback.
    engine.SetProgress([](int32_t, int32_t, intptr_t) { return int32_t(1); }, 0);
    EXPECT_FALSE(engine.MatchColors(srgb, adobe, kImageTypeRgb24, rgb.data(), 2, 2, 6));
    EXPECT_EQ(engine.GetLastResult(), 7);
}

TEST(ColorEngine, ProfileBytesAndAppending)
{
    ScratchDir dir;
    CColorEngine engine;
    ProfileChoice srgb;
    srgb.SetKind(14);
    CByteBlob bytes;
    ASSERT_TRUE(engine.GetProfileBytes(srgb, bytes));
    // The tag comparison below starts after a 128-byte header, so the profile must be longer than
    // that.
    EXPECT_GT(bytes.GetLength(), 128);
    ProfileChoice missing;
    missing.SetPath(dir.Path() + "none.icc");
    CByteBlob untouched(std::vector<uint8_t>{5});
    // A missing file fails and leaves the earlier one-byte content of the output in place.
    EXPECT_FALSE(engine.GetProfileBytes(missing, untouched));
    EXPECT_EQ(untouched.GetLength(), 1);

    const struct {
        const char* target;
        bool header;
    } cases[] = {{"a.jpg", true}, {"a.JPEG", true}, {"a.tif", false}, {"a.zrw", false}, {"a.bmp", false}};
    for (const auto& c : cases) {
        const std::string path = dir.Path() + "out.bin";
        {
            CFile file(path, CFile::modeCreate | CFile::modeWrite);
            const int32_t n = engine.AppendProfileForFile(srgb, file, c.target);
            // The count is the profile length plus 14 for JPEG targets.
            EXPECT_EQ(n, bytes.GetLength() + (c.header ? 14 : 0)) << c.target;
        }
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(got.size(), size_t(bytes.GetLength() + (c.header ? 14 : 0)));
        if (c.header) {
            EXPECT_EQ(std::string(got.begin(), got.begin() + 14), std::string("ICC_PROFILE\0\1\1", 14));
        }
        // The profile itself (its header carries the time it was made: compare the tags).
        EXPECT_TRUE(std::equal(bytes.GetData().begin() + 128, bytes.GetData().end(), got.end() - bytes.GetLength() + 128));
    }
    CFile file(dir.Path() + "none.bin", CFile::modeCreate | CFile::modeWrite);
    // A failed profile query writes nothing and returns 0.
    EXPECT_EQ(engine.AppendProfileBytes(missing, file, false), 0);
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(ColorMatcher, RawFileModelFindsItsCameraProfile)
{
    // A ZRW file whose TTW block holds a TIFF structure with the camera model (IFD0: the
    // model and the Exif IFD pointer; the Exif IFD: its version).
    ScratchDir dir;
    const std::string model = "QV-30";
    std::vector<uint8_t> tiff = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2,
                                 0x01, 0x10, 0, 2, 0, 0, 0, 6, 0, 0, 0, 38,
                                 0x87, 0x69, 0, 4, 0, 0, 0, 1, 0, 0, 0, 44,
                                 0, 0, 0, 0};
    // The model follows the IFD entries as NUL-terminated text.
    tiff.insert(tiff.end(), model.begin(), model.end());
    tiff.push_back(0);
    const uint8_t exifIfd[] = {0, 1, 0x90, 0, 0, 7, 0, 0, 0, 4, '0', '2', '2', '0', 0, 0, 0, 0};
    tiff.insert(tiff.end(), std::begin(exifIfd), std::end(exifIfd));
    zrwtest::ZrwSpec spec;
    spec.ttwTiff = tiff;
    const std::string raw = dir.Path() + "picture.zrw";
    ASSERT_TRUE(zrwtest::WriteFile(raw, zrwtest::BuildZrw(spec)));
    CExifData exif;
    // Read as a raw source so the model comes from the TTW block.
    ASSERT_EQ(exif.ReadFile(raw, kExifSourceRaw), 0);
    EXPECT_EQ(GetExifModelText(exif, 0), model);

    // Its raw camera profile (AdobeRGB bytes here) is the source of input matching.
    CColorEngine engine;
    ProfileChoice adobe;
    adobe.SetKind(7);
    CByteBlob bytes;
    // The AdobeRGB bytes, kind 7, stand as the camera's raw profile file.
    ASSERT_TRUE(engine.GetProfileBytes(adobe, bytes));
    const std::string profile = dir.Path() + "Profiles/CameraProfiles/QV-30_rprof.icc";
    std::filesystem::create_directories(dir.Path() + "Profiles/CameraProfiles");
    std::ofstream(profile, std::ios::binary).write(reinterpret_cast<const char*>(bytes.GetData().data()), bytes.GetLength());
    // The profiles folder is the home's "Profiles", so the file written above is the one that is
    // found.
    HomeAt at(dir.Path());
    SetColorSettings(Settings(1, 0, 0, 14));
    std::vector<uint8_t> pixels = {10, 120, 250, 255, 128, 64};
    std::vector<uint8_t> expected = pixels;
    CColorMatcher matcher(&engine);
    // The raw source constant is the file kind, and the expected result below uses the _rprof
    // file.
    ASSERT_EQ(matcher.MatchInput(CByteBlob(), kImageTypeRgb24, GetExifModelText(exif, 0), kExifSourceRaw,
                                 pixels.data(), 2, 1, 6), 1);
    DSCImage image{expected.data(), 0, 0x4949, 1, 2, 0, 6, {}};
    // The same match is run directly through the library, with the profile file as a path, to
    // compute the expected pixels.
    ASSERT_EQ(DSCColorMatchingExec(0, &image, DSCProfilePair{24, 1, nullptr, profile.c_str(), nullptr, 0, 0}, nullptr, 0), 0);
    // The matcher's pixels must equal that direct result and must differ from the input.
    EXPECT_EQ(pixels, expected);
    EXPECT_NE(pixels, (std::vector<uint8_t>{10, 120, 250, 255, 128, 64}));
    SetColorSettings(ColorSettings{});
}
