// The exporter host against the tiny test exporters of tests/plugins: listing and filters,
// choosing the exporter by extension, the entry point it calls and the error numbers.
#include "media/plugins/ExporterHost.h"
#include "media/image/ImageBuffer.h"
#include "media/plugins/tests/plugins/TestPluginControl.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Both test modules are built here. The host is expected to pick up TestY.GEX through this
// lower-case pattern, as the filter test shows by listing both exporters.
const std::string kFolder = PVX_BINARY_DIR "/tests/plugins/Exporter";
const std::string kPattern = kFolder + "/*.gex";

// Keeps one test module loaded for the fixture's life and zeroes its exported TestExporterControl
// block at construction, so each test starts with cleared counters and status while hosts load and
// free the same module.
class Control {
public:
    explicit Control(const std::string& path) : m_module(LoadModule(path))
    {
        m_control = static_cast<TestExporterControl*>(GetModuleSymbol(m_module, "TestControl"));
        *m_control = TestExporterControl{};
    }
    ~Control() { FreeModule(m_module); }
    TestExporterControl* operator->() { return m_control; }

private:
    HMODULE m_module;
    TestExporterControl* m_control;
};

class ExporterHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A progress callback set through a temporary host is still seen by hosts made later, as
        // the cancel case below relies on. Clearing it here keeps one test's callback out of the
        // next.
        CExporterHost().SetProgress(nullptr, 0);
        // Only the first byte is 42 and the rest are zero; the exporter records the first byte it
        // receives, so 42 shows it got these pixels.
        const uint8_t pixels[12 * 3] = {42};
        // Type 11 at 4 by 3 gives the stride 12, the three 8-bit channels and the mapping size 36
        // (12 × 3) checked below. The 300, 200 and 85 come back as the resolution and the quality.
        ASSERT_TRUE(image.Create(kStorageHeap, SIZE{4, 3}, 11, 1, pixels, nullptr, 300.0f, 200.0f, 85));
    }
    ScratchFolder scratch;
    Control x{kFolder + "/TestX.gex"};
    Control y{kFolder + "/TestY.GEX"};
    CImageBuffer image;
};

// Export reports failure by throwing an int; this turns the throw into a return value, and gives 0
// when nothing is thrown. The six-byte exif block is passed on every call.
int32_t ErrorOfExport(CExporterHost& host, const std::string& path, CImageBuffer& image)
{
    static const uint8_t exif[6] = {'E', 'x', 'i', 'f', 0, 0};
    try {
        host.Export(path, image, exif, sizeof exif, nullptr, 0, nullptr, 0, 1);
    } catch (int number) {
        return number;
    }
    return 0;
}

} // namespace

TEST_F(ExporterHostTest, ListsExtensionsWithoutTheirDot)
{
    HMODULE xm = LoadModule(kFolder + "/TestX.gex");
    HMODULE ym = LoadModule(kFolder + "/TestY.GEX");
    std::vector<std::string> xs, ys;
    CExporterHost::GetExtensions(xm, xs);
    CExporterHost::GetExtensions(ym, ys);
    // X hands over "tsx" in lower case through ExportExtProc and it comes back as "TSX", so the
    // host upper-cases what plug-ins list.
    EXPECT_EQ(xs, (std::vector<std::string>{"TSX", "JPEG"}));
    EXPECT_EQ(ys, (std::vector<std::string>{"TSY", "JPEG"})); // ".tsy" in its EXPORTINFO row
    std::string name;
    CExporterHost::GetDisplayName(xm, name);
    EXPECT_EQ(name, std::string(256, 'N')); // a full buffer without NUL
    CExporterHost::GetDisplayName(ym, name);
    EXPECT_EQ(name, "Test Y"); // no ExportNameProc: string 2000
    FreeModule(xm);
    FreeModule(ym);
}

TEST_F(ExporterHostTest, FilterListsTheExportersThatTakeTheType)
{
    CExporterHost host(kPattern.c_str());
    const std::string xEntry = std::string(256, 'N') + " (*.TSX;*.JPEG)|*.TSX;*.JPEG|";
    const std::string yEntry = "Test Y (*.TSY;*.JPEG)|*.TSY;*.JPEG|";
    std::string filter;
    // -1 takes every exporter. Each entry has the form "name (*.A;*.B)|*.A;*.B|", and the whole
    // list ends with one more '|'.
    host.BuildFilter(filter, -1);
    EXPECT_EQ(filter, xEntry + yEntry + "|");
    // Type 12 drops Y, whose ExportInfoProc accepts only type 11, while X accepts every type.
    host.BuildFilter(filter, 12);
    EXPECT_EQ(filter, xEntry + "|");
    CExporterHost onlyY((kFolder + "/TestY.GEX").c_str());
    onlyY.BuildFilter(filter, 12);
    // With no exporter left, only the closing '|' remains.
    EXPECT_EQ(filter, "|");
    // A leading dot and lower case still match Y's "TSY". The same extension fails for type 12,
    // which Y refuses.
    EXPECT_TRUE(host.FindExporter(11, ".tsy"));
    EXPECT_FALSE(host.FindExporter(12, "TSY"));
    EXPECT_FALSE(host.FindExporter(11, "png"));
}

TEST_F(ExporterHostTest, TheFirstExporterListingTheExtensionGetsEverySlot)
{
    CExporterHost host(kPattern.c_str());
    const uint8_t icc[3] = {1, 2, 3};
    const TiffTagEntry tag{270, {'x'}};
    // Both exporters list JPEG. X comes first, so it alone is called, and entry 4 shows the host
    // chose its ImageExportMapProc over the plain entry X also has.
    host.Export(scratch / "out.jpeg", image, nullptr, 0, icc, sizeof icc, &tag, sizeof tag, 1);
    EXPECT_EQ(x->entry, 4);
    EXPECT_EQ(y->calls, 0);
    const ImageExportArgs& a = x->args;
    EXPECT_EQ(std::string(x->path), scratch / "out.jpeg");
    EXPECT_EQ(a.imageType, 11);
    EXPECT_EQ(a.pixels, image.GetBits());
    // Heap storage has neither a mapping nor a temporary file, so both handles carry
    // kPluginNoHandle and the pixels go by pointer.
    EXPECT_EQ(a.mapping, kPluginNoHandle);
    EXPECT_EQ(a.tempFile, kPluginNoHandle);
    EXPECT_EQ(a.mappingSize, 36u);
    EXPECT_EQ(a.bottomUp, 1);
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.height, 3);
    EXPECT_EQ(a.dpiX, 300.0f);
    EXPECT_EQ(a.dpiY, 200.0f);
    EXPECT_EQ(a.stride, 12);
    EXPECT_EQ(a.channels, 3);
    EXPECT_EQ(a.bitsPerSample, 8);
    EXPECT_EQ(a.quality, 85);
    EXPECT_EQ(a.exif, nullptr);
    EXPECT_EQ(a.icc, icc);
    EXPECT_EQ(a.iccLength, 3u);
    EXPECT_EQ(a.tags, &tag);
    // 68 is sizeof tag: tagsLength is the byte size that was passed in, not a count of entries.
    EXPECT_EQ(a.tagsLength, 68u);
    EXPECT_EQ(a.jfif, 1);
    // user is 0 because SetUp cleared the progress callback together with its value.
    EXPECT_EQ(a.user, 0);
    EXPECT_EQ(x->firstPixel, 42);
}

TEST_F(ExporterHostTest, AnExporterWithOnlyThePlainEntryGetsTheTypeLast)
{
    CExporterHost host(kPattern.c_str());
    // Only Y lists TSY, and Y has no map entry. Entry 1 shows the plain ImageExportProc was used,
    // with the image type arriving as its last argument.
    EXPECT_EQ(ErrorOfExport(host, scratch / "out.TSY", image), 0);
    EXPECT_EQ(y->entry, 1);
    EXPECT_EQ(y->args.imageType, 11);
    EXPECT_EQ(y->args.stride, 12);
    EXPECT_EQ(y->args.quality, 85);
    EXPECT_EQ(x->calls, 0);
}

TEST_F(ExporterHostTest, PicturesInAMappingOrTemporaryFileGoOutByTheirHandles)
{
    for (int mode : {kStorageMapping, kStorageTempFile}) {
        CImageBuffer stored;
        ASSERT_TRUE(stored.Create(mode, SIZE{4, 3}, 11));
        CExporterHost host(kPattern.c_str());
        EXPECT_EQ(ErrorOfExport(host, scratch / "out.tsx", stored), 0);
        // Mapping storage is expected to pass a non-negative mapping handle and still a pixel
        // pointer. Temporary-file storage passes its file handle and a null pixel pointer.
        EXPECT_EQ(x->args.mapping >= 0, mode == kStorageMapping);
        EXPECT_EQ(x->args.tempFile >= 0, mode == kStorageTempFile);
        EXPECT_EQ(x->args.pixels == nullptr, mode == kStorageTempFile);
    }
}

// Every error number an export can raise on this platform. (-10003 has no source here: no
// resource exceptions exist; -10000 and -10006 need a failing allocation or an exception from
// inside the host, which plug-ins can't throw across their C interface.)
TEST_F(ExporterHostTest, ErrorNumbersOfTheExport)
{
    // Each set-up changes X's control block, the shared progress callback or the fixture's picture
    // before a fresh host exports. A status with only 0x40000 set is expected to count as success.
    // A cancel from the progress callback gives the same kExportErrFailed as a bad status.
    const struct Case {
        const char* what;
        const char* target;
        std::function<void()> setUp;
        int32_t expected;
    } cases[] = {
        {"success", "out.tsx", [] {}, 0},
        {"no exporter lists the extension", "out.png", [] {}, kExportErrNoExporter},
        {"no extension", "out", [] {}, kExportErrNoExporter},
        {"bad status", "out.tsx", [&] { x->status = kImageErrWrite; }, kExportErrFailed},
        {"status in the high bits only", "out.tsx", [&] { x->status = 0x40000; }, 0},
        {"cancelled", "out.tsx",
         [] { CExporterHost().SetProgress([](int32_t, int32_t, intptr_t) { return 1; }, 0); },
         kExportErrFailed},
        {"empty picture", "out.tsx", [&] { image.Free(); }, kExportErrFailed},
    };
    // X's block and the progress callback are reset before each case, because earlier set-ups
    // leave them changed. The picture is not reset, which is why the empty-picture case has to
    // stay last.
    for (const Case& c : cases) {
        *x.operator->() = TestExporterControl{};
        CExporterHost().SetProgress(nullptr, 0);
        c.setUp();
        CExporterHost host(kPattern.c_str());
        EXPECT_EQ(ErrorOfExport(host, scratch / c.target, image), c.expected) << c.what;
    }
}

TEST_F(ExporterHostTest, AFailedLoadKeepsThePreviousExporter)
{
    CExporterHost host(kPattern.c_str());
    // Y serves "a.tsy". The failed load for png that follows must leave that module current.
    ASSERT_TRUE(host.LoadExporter("a.tsy"));
    HMODULE current = host.GetCurrentExporter();
    EXPECT_FALSE(host.LoadExporter("a.png"));
    EXPECT_EQ(host.GetCurrentExporter(), current);
    // IsTiffFile takes tif or tiff after the last dot, in any case. A bare "tif" has no dot and
    // fails.
    EXPECT_TRUE(CExporterHost::IsTiffFile("/a/b.Tif"));
    EXPECT_TRUE(CExporterHost::IsTiffFile("b.TIFF"));
    EXPECT_FALSE(CExporterHost::IsTiffFile("tif"));
}
