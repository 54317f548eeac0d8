// The importer host against the tiny test importers of tests/plugins: discovery and
// extension matching, the load lock, progress and cancel, the error numbers and the checks
// on what plug-ins report.
#include "media/image/ImageBuffer.h"
#include "media/plugins/ImporterHost.h"
#include "media/plugins/tests/plugins/TestPluginControl.h"
#include "platform/system/ProcessLocks.h"
#include "platform/system/StringResource.h"
#include "resources/VelostraPI/VelostraPIStrings.h"
#include "platform/system/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace {

// The *.gim pattern is expected to match testb.GIM despite its upper-case extension, as the
// listing test shows.
const std::string kFolder = PVX_BINARY_DIR "/tests/plugins/Importer";
const std::string kPattern = kFolder + "/*.gim";
const std::string kImporterA = kFolder + "/TestA.gim";
const std::string kImporterB = kFolder + "/testb.GIM";

// Holds a plug-in loaded for the test's whole run, so its control block keeps its settings
// while hosts load and free it.
class Control {
public:
    explicit Control(const std::string& path) : m_module(LoadModule(path))
    {
        m_control = static_cast<TestImporterControl*>(GetModuleSymbol(m_module, "TestControl"));
        // The block is reset in place by destroying and constructing it rather than by assignment.
        // That works even for members that can't be copy-assigned, such as the counters read with
        // load().
        std::destroy_at(m_control);
        std::construct_at(m_control);
    }
    ~Control() { FreeModule(m_module); }
    TestImporterControl* operator->() { return m_control; }

private:
    HMODULE m_module;
    TestImporterControl* m_control;
};

class ImporterHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The extension table is cached across hosts, as the cache test shows; clearing it stops
        // one test's scan from answering the next.
        CImporterHost::ResetExtensionCache();
        // The progress callback is likewise shared by all hosts, so it is reset through a
        // temporary one.
        CImporterHost().SetProgress(nullptr, 0);
        // Gives the loads an existing file whose extension TestA claims; the file holds a single
        // byte.
        scratch.WriteFile(scratch / "pic.tsa", "x");
    }
    ScratchFolder scratch;
    Control a{kImporterA};
    Control b{kImporterB};
};

// The byte the test importer is expected to write at row y, byte i, wrapping at 256. For example,
// row 2, byte 5 is 19.
uint8_t Pattern(int64_t y, int64_t i) { return static_cast<uint8_t>(y * 7 + i); }

// LoadRawImage reports failure by throwing an int; this returns that number, or 0 when nothing is
// thrown. timeout bounds the wait for the load lock, which the held-lock test sets to 20.
int32_t LoadError(CImporterHost& host, const std::string& path, CImageBuffer& image, DWORD timeout = INFINITE)
{
    try {
        host.LoadRawImage(path, image, nullptr, nullptr, timeout);
    } catch (int number) {
        return number;
    }
    return 0;
}

} // namespace

TEST_F(ImporterHostTest, ListsExtensionsOfEveryImporterInNameOrder)
{
    CImporterHost host(kPattern.c_str());
    std::vector<std::string> exts;
    // nullptr means nothing is excluded.
    host.ListExtensions(exts, nullptr);
    // TestA through ImportExtProc, TestC has none, testb through its IMPORTINFO rows; the
    // broken module and the text file are passed over.
    EXPECT_EQ(exts, (std::vector<std::string>{".TSA", ".SHR", ".TSB", ".SHR"}));

    std::vector<std::string> excluded;
    const std::vector<std::string> exclude{"tsb"};
    // Excluding "tsb", given without a dot and in lower case, drops testb's whole list, its .SHR
    // included, while TestA's .SHR stays. Across the first listing the repeated .SHR is kept
    // twice, not merged.
    host.ListExtensions(excluded, &exclude);
    EXPECT_EQ(excluded, (std::vector<std::string>{".TSA", ".SHR"}));
}

TEST_F(ImporterHostTest, FindsTheFirstImporterOfAnExtensionIgnoringCase)
{
    CImporterHost host(kPattern.c_str());
    // A dot in a folder name doesn't count. "/x.tsb/pic.SHR" goes by SHR, which TestA lists before
    // testb, and "/x.tsa/README" has no extension at all.
    const struct {
        const char* path;
        const char* importer;
    } cases[] = {
        {"/x/pic.tsa", "TestA.gim"}, {"/x/PIC.TsB", "testb.GIM"}, {"/x.tsb/pic.SHR", "TestA.gim"},
        {"/x/pic.jpg", nullptr},     {"/x.tsa/README", nullptr},
    };
    for (const auto& c : cases) {
        std::string found;
        const bool ok = host.FindImporter(c.path, found);
        EXPECT_EQ(ok, c.importer != nullptr) << c.path;
        if (c.importer) {
            EXPECT_EQ(found, kFolder + "/" + c.importer) << c.path;
        }
    }
}

TEST_F(ImporterHostTest, SecondFileOfAKnownExtensionDoesNotScanTheFolderAgain)
{
    // Copies testb into a private folder so the module can be deleted between look-ups.
    const std::string folder = scratch / "Importer";
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(kImporterB, folder + "/testb.GIM");
    CImporterHost host((folder + "/*.gim").c_str());
    std::string first;
    ASSERT_TRUE(host.FindImporter("one.tsb", first));
    // With the file gone, the second look-up still succeeds with the same path, so it is answered
    // from the cached table. Only after ResetExtensionCache does the host scan again, and then it
    // finds nothing.
    std::filesystem::remove(folder + "/testb.GIM");
    std::string second;
    EXPECT_TRUE(host.FindImporter("two.TSB", second));
    EXPECT_EQ(second, first);
    CImporterHost::ResetExtensionCache();
    EXPECT_FALSE(host.FindImporter("three.tsb", second));
}

TEST_F(ImporterHostTest, ExtensionSlotsAreBoundedAndCounted)
{
    HMODULE module = LoadModule(kImporterA);
    std::vector<std::string> exts;

    a->unterminatedExt = 1; // eight letters, no NUL: read within the slot
    CImporterHost::GetExtensions(module, exts);
    // Seven of the eight letters come back, upper-cased and with a dot added.
    EXPECT_EQ(exts, (std::vector<std::string>{".ABCDEFG", ".SHR"}));

    a->unterminatedExt = 0;
    a->writeAllSlots = 1;
    a->extCount = 1000; // more than the host offered
    exts.clear();
    CImporterHost::GetExtensions(module, exts);
    // The count is clamped to the 32 slots the host offered.
    EXPECT_EQ(exts.size(), 32u);

    a->extCount = -3; // and no IMPORTINFO resource: no extensions
    exts.clear();
    CImporterHost::GetExtensions(module, exts);
    EXPECT_TRUE(exts.empty());
    FreeModule(module);
}

TEST_F(ImporterHostTest, FilterListsSupportedFilesThenEachImporter)
{
    // The program's own texts for the first and the last entry.
    SetStringResolver(&ResolveVelostraPIString);
    const std::string supported = LoadResourceString(6257);
    const std::string allFiles = LoadResourceString(2022);
    ASSERT_FALSE(supported.empty());
    // allFiles has to end in '|' already, because the filter appends only the closing '|' after
    // it.
    ASSERT_EQ(allFiles.back(), '|');
    CImporterHost host(kPattern.c_str());
    const std::vector<std::string> names{"Doc"};
    const std::vector<std::string> extra{".pvx"};
    std::string filter;
    // The first entry gathers the extra .pvx and every importer's extensions, duplicates included.
    // "Doc" labels the extra extension. TestA has no display name, so its label is empty before
    // the bracket.
    host.BuildFilter(filter, true, true, &names, &extra, nullptr);
    EXPECT_EQ(filter, supported + " (*.pvx;*.TSA;*.SHR;*.TSB;*.SHR)|*.pvx;*.TSA;*.SHR;*.TSB;*.SHR|"
                                  "Doc (*.pvx)|*.pvx|"
                                  " (*.TSA;*.SHR)|*.TSA;*.SHR|"
                                  "Test B (*.TSB;*.SHR)|*.TSB;*.SHR|" +
                          allFiles + "|");
    // With both flags false and no extras, the first label loses its bracketed list and the
    // all-files entry is dropped, leaving only the closing '|' after Test B.
    host.BuildFilter(filter, false, false, nullptr, nullptr, nullptr);
    EXPECT_EQ(filter, supported + "|*.TSA;*.SHR;*.TSB;*.SHR|"
                                  " (*.TSA;*.SHR)|*.TSA;*.SHR|Test B (*.TSB;*.SHR)|*.TSB;*.SHR||");
    // Clears the resolver so later tests see no string table.
    SetStringResolver(nullptr);
}

TEST_F(ImporterHostTest, RawImportPassesTheRequestAndKeepsThePixels)
{
    CImporterHost host(kPattern.c_str());
    const RECT crop{1, 2, 3, 4};
    const SIZE size{40, 30};
    const SIZE second{20, 15};
    // The crop rectangle, target size and second size are all expected to reach the importer
    // unchanged, along with the host value 77.
    host.SetCropRequest(&crop, &size, &second);
    host.SetHostValue(77);
    host.SetOption1(0);
    a->caps = kImportCapCropsItself;
    a->info = ImageRawInfo{8, 0, 5, 3, 300.0f, 150.0f, 1, 8, 1};
    CImageBuffer image;
    ASSERT_TRUE(host.LoadRawImageNoThrow(scratch / "pic.tsa", image, nullptr, nullptr, INFINITE));

    // The info call and the data call are both expected to receive the same flag set.
    EXPECT_EQ(a->infoFlags, kImportFlagCropRequest | kImportFlagOption4);
    EXPECT_EQ(a->dataFlags, kImportFlagCropRequest | kImportFlagOption4);
    EXPECT_TRUE(a->hadCrop && a->hadSecond && a->hadPalette);
    EXPECT_EQ(a->crop, crop);
    EXPECT_EQ(a->size, size);
    EXPECT_EQ(a->second, second);
    EXPECT_EQ(a->hostValue, 77);
    // After an importer that reports kImportCapCropsItself, the host is expected to call the
    // picture pre-sized and to record kLoadImporter with no error.
    EXPECT_TRUE(host.IsPreSized());
    EXPECT_EQ(host.GetLoadKind(), kLoadImporter);
    EXPECT_EQ(host.GetErrorNumber(), 0);

    EXPECT_EQ(image.GetStorageMode(), kStorageMapping);
    EXPECT_EQ(image.GetImageType(), 8);
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetBottomUp(), 0);
    float dx = 0, dy = 0;
    image.GetResolution(dx, dy);
    EXPECT_EQ(dx, 300.0f);
    EXPECT_EQ(dy, 150.0f);
    // Rows are compared over 8 bytes, more than the 5 the width needs, and every byte must equal
    // the importer's pattern.
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(image.GetRowPointer(y)[i], Pattern(y, i)) << y << "," << i;
    // Palette entry 200 is expected to keep the red value the importer gave it.
    EXPECT_EQ(image.GetPaletteData()[200].rgbRed, 200);
}

TEST_F(ImporterHostTest, TypesThatCarryAFourthByteAreAccepted)
{
    // Types 12 and 17 with four 8-bit samples per pixel must pass the host's check of the type
    // against the channel count.
    for (int type : {12, 17}) {
        a->info = ImageRawInfo{type, 1, 3, 2, 72.0f, 72.0f, 4, 8, 0};
        CImporterHost host(kPattern.c_str());
        CImageBuffer image;
        EXPECT_TRUE(host.LoadRawImageNoThrow(scratch / "pic.tsa", image, nullptr, nullptr, INFINITE)) << type;
    }
}

TEST_F(ImporterHostTest, AStatusZeroWithoutRowsGivesAZeroedPicture)
{
    // The importer reports success without writing any rows. The picture, 3 rows of 12 bytes, is
    // then expected to be all zero.
    a->writeRows = 0;
    CImporterHost host(kPattern.c_str());
    CImageBuffer image;
    ASSERT_TRUE(host.LoadRawImageNoThrow(scratch / "pic.tsa", image, nullptr, nullptr, INFINITE));
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(image.GetRowPointer(y)[i], 0);
}

TEST_F(ImporterHostTest, AFileNoImporterTakesLoadsNothingAndNoThrowSaysSo)
{
    scratch.WriteFile(scratch / "pic.jpg", "x");
    CImporterHost host(kPattern.c_str());
    CImageBuffer image;
    // An unclaimed extension is not an error: LoadRawImage throws nothing and leaves the picture
    // invalid. The no-throw form returns false with error number 0, so callers tell "no importer"
    // from a failure by the number.
    EXPECT_EQ(LoadError(host, scratch / "pic.jpg", image), 0);
    EXPECT_FALSE(image.IsValid());
    EXPECT_FALSE(host.LoadRawImageNoThrow(scratch / "pic.jpg", image, nullptr, nullptr, INFINITE));
    EXPECT_EQ(host.GetErrorNumber(), 0);
}

// Every error number a load can raise on this platform, with the path that raises it.
// (-11002, -11003 and -11001 come from the picture fallbacks, tested with them; nothing in
// the raw path raises -11005, since plug-ins can't throw across their C interface.)
TEST_F(ImporterHostTest, ErrorNumbersOfTheRawImport)
{
    // An exporter module named as the importer lacks the importer entry points, which gives the
    // missing-exports case.
    const std::string exporter = PVX_BINARY_DIR "/tests/plugins/Exporter/TestX.gex";
    // A status with only 0x70000 set counts as success. A kMaxImportExtent square of type 12 gives
    // kImportErrMemory rather than kImportErrFailed, and a cancel has its own kImportErrCancelled.
    const struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* dll;
        int32_t expected;
    } cases[] = {
        {"info status", [&] { a->infoStatus = kImageErrData; }, nullptr, kImportErrFailed},
        {"data status", [&] { a->dataStatus = kImageErrRead; }, nullptr, kImportErrFailed},
        {"status in the high bits only", [&] { a->dataStatus = 0x70000; }, nullptr, 0},
        {"missing exports", [] {}, exporter.c_str(), kImportErrFailed},
        {"named importer that does not load", [] {}, "/nonexistent/X.gim", kImportErrFailed},
        {"zero width", [&] { a->info.width = 0; }, nullptr, kImportErrFailed},
        {"negative height", [&] { a->info.height = -3; }, nullptr, kImportErrFailed},
        {"width past the cap", [&] { a->info.width = kMaxImportExtent + 1; }, nullptr, kImportErrFailed},
        {"unknown type", [&] { a->info.imageType = 21; }, nullptr, kImportErrFailed},
        {"type wider than its samples", [&] { a->info.channels = 1; }, nullptr, kImportErrFailed},
        {"type narrower than its samples", [&] { a->info.imageType = 14; }, nullptr, kImportErrFailed},
        {"samples of 32 bits", [&] { a->info.bitsPerSample = 32; }, nullptr, kImportErrFailed},
        {"picture too large to hold",
         [&] { a->info = ImageRawInfo{12, 1, kMaxImportExtent, kMaxImportExtent, 72, 72, 4, 8, 0}; },
         nullptr, kImportErrMemory},
        {"cancelled", [&] { CImporterHost().SetProgress([](int32_t, int32_t, intptr_t) { return 1; }, 0); },
         nullptr, kImportErrCancelled},
    };
    // Each case first resets TestA's block and the shared progress callback. It then checks that
    // the thrown number, the recorded number and the picture's validity agree: only 0 leaves a
    // valid picture.
    for (const Case& c : cases) {
        std::destroy_at(a.operator->());
        std::construct_at(a.operator->());
        CImporterHost().SetProgress(nullptr, 0);
        c.setUp();
        CImporterHost host(kPattern.c_str());
        CImageBuffer image;
        int32_t number = 0;
        try {
            host.LoadRawImage(scratch / "pic.tsa", image, nullptr, c.dll, INFINITE);
        } catch (int n) {
            number = n;
        }
        EXPECT_EQ(number, c.expected) << c.what;
        EXPECT_EQ(host.GetErrorNumber(), c.expected) << c.what;
        EXPECT_EQ(image.IsValid(), c.expected == 0) << c.what;
    }
}

TEST_F(ImporterHostTest, ProgressReachesTheCallbackWithTheHostsUserValue)
{
    // The callback is a plain function pointer, so a capture-free lambda has to record into
    // statics.
    static intptr_t seen = 0;
    static int calls = 0;
    CImporterHost host(kPattern.c_str());
    // Counts only the calls whose total is 3, the default picture's row count; three such calls
    // are expected.
    host.SetProgress([](int32_t, int32_t total, intptr_t user) {
        seen = user;
        calls += total == 3;
        return 0;
    }, 0x123456789);
    CImageBuffer image;
    ASSERT_TRUE(host.LoadRawImageNoThrow(scratch / "pic.tsa", image, nullptr, nullptr, INFINITE));
    // 0x123456789 needs more than 32 bits, so this checks the user value reaches the callback
    // without being cut short.
    EXPECT_EQ(seen, 0x123456789);
    EXPECT_EQ(calls, 3);

    host.SetProgress(nullptr, 0); // back to the default, which never cancels
    // Clearing installs a default callback rather than null, and that default returns 0.
    EXPECT_NE(CImporterHost::GetProgressCallback(), nullptr);
    EXPECT_EQ(CImporterHost::GetProgressCallback()(1, 2, 0), 0);
}

TEST_F(ImporterHostTest, DataCallsNeverOverlap)
{
    // Each data call sleeps 20 ms, so any overlap between the four threads would show up in
    // maxConcurrent.
    a->sleepMs = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            CImporterHost host(kPattern.c_str());
            CImageBuffer image;
            EXPECT_TRUE(host.LoadRawImageNoThrow(scratch / "pic.tsa", image, nullptr, nullptr, INFINITE));
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(a->dataCalls.load(), 4);
    // maxConcurrent 1 means the data calls ran one at a time, serialised by the load lock the next
    // test holds.
    EXPECT_EQ(a->maxConcurrent.load(), 1);
}

TEST_F(ImporterHostTest, AHeldLockTimesOutAndIsReported)
{
    CImporterHost host(kPattern.c_str());
    ImageRawInfo info{};
    // Holding the global lock on this thread makes the host's 20 ms wait run out.
    g_imageLoadLock.acquire();
    EXPECT_TRUE(host.QueryRawInfo(scratch / "pic.tsa", &info)); // info calls take no lock
    CImageBuffer image;
    // The timeout surfaces as kImportErrFailed and GetLockMissed records it, while TestA's data
    // entry is never called.
    EXPECT_EQ(LoadError(host, scratch / "pic.tsa", image, 20), kImportErrFailed);
    EXPECT_TRUE(host.GetLockMissed());
    EXPECT_EQ(a->dataCalls.load(), 0);
    g_imageLoadLock.release();
    // After the release, the same host loads and clears the missed-lock flag.
    EXPECT_EQ(LoadError(host, scratch / "pic.tsa", image, 20), 0);
    EXPECT_FALSE(host.GetLockMissed());
    // Width 4 came from the info query made while the lock was held.
    EXPECT_EQ(info.width, 4);
}

namespace {

// Loads the importer for the path, then asks it for a device-independent bitmap. The load is
// checked inside, so a failing case still reports.
ImportedDib ImportDib(CImporterHost& host, const std::string& path)
{
    EXPECT_TRUE(host.LoadImporter(path, nullptr));
    ImportedDib dib;
    host.ImportDib(path, dib, INFINITE);
    return dib;
}

} // namespace

TEST_F(ImporterHostTest, DibSamplesOfOddDepthsAreRepackedForTheSection)
{
    // Each case pairs a plug-in bit depth with the depth the bitmap is expected to have, and uses
    // a width that leaves a partial last byte. 2 and 3 bits widen to 4, 5 to 7 widen to 8, and 1
    // and 8 stay as they are.
    const struct {
        int pluginBits;
        int dibBits;
        int width;
    } cases[] = {{2, 4, 9}, {3, 4, 7}, {5, 8, 13}, {6, 8, 5}, {7, 8, 11}, {1, 1, 17}, {8, 8, 3}};
    for (const auto& c : cases) {
        a->dib = BITMAPINFOHEADER{40, c.width, 2, 1, static_cast<WORD>(c.pluginBits), 0, 0, 0, 0, 0, 0};
        CImporterHost host(kPattern.c_str());
        const ImportedDib dib = ImportDib(host, scratch / "pic.tsa");
        EXPECT_EQ(dib.header.biBitCount, c.dibBits);
        // The colour table keeps the plug-in's size: 3 bits gives 8 entries even though the bitmap
        // is 4-bit.
        EXPECT_EQ(dib.colors.size(), 1u << c.pluginBits);
        const int64_t srcStride = (static_cast<int64_t>(c.width) * c.pluginBits + 31) / 32 * 4;
        // Bitmap rows pad to four bytes: 9 pixels at 4 bits give (36 + 31) / 32 × 4 = 8, so the
        // two rows take 16 bytes.
        const int64_t dstStride = (static_cast<int64_t>(c.width) * c.dibBits + 31) / 32 * 4;
        ASSERT_EQ(dib.bits.size(), static_cast<size_t>(dstStride * 2));
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // The sample the plug-in wrote, read bit by bit from its row pattern.
                unsigned want = 0;
                for (int k = 0; k < c.pluginBits; ++k) {
                    const int64_t bit = static_cast<int64_t>(x) * c.pluginBits + k;
                    // Samples are read top bit first from the pattern bytes. For 3 bits at x 2, y
                    // 1, bits 6 and 7 of byte 7 are 1 and 1, and the top bit of byte 8 is 0, which
                    // gives 6.
                    want = (want << 1) | ((Pattern(y, bit / 8) >> (7 - bit % 8)) & 1);
                }
                const int64_t bit = static_cast<int64_t>(x) * c.dibBits;
                // In the bitmap the sample starts at bit x × dibBits, top bits first. In the
                // example above, bit 8 is the high nibble of byte 1, where 6 has to appear.
                const unsigned got = (dib.bits[y * dstStride + bit / 8] >> (8 - c.dibBits - bit % 8)) &
                                     ((1u << c.dibBits) - 1);
                ASSERT_EQ(got, want) << c.pluginBits << " bits, x " << x << " y " << y;
            }
        }
        (void)srcStride;
    }
}

TEST_F(ImporterHostTest, DibSixteenBitHeadersGetTheirMasks)
{
    for (int bits : {15, 16}) {
        // 15 and 16 bits are both expected to become 16-bit BI_BITFIELDS bitmaps with 5-5-5 or
        // 5-6-5 masks.
        a->dib = BITMAPINFOHEADER{40, 3, 2, 1, static_cast<WORD>(bits), 0, 0, 0, 0, 0, 0};
        CImporterHost host(kPattern.c_str());
        const ImportedDib dib = ImportDib(host, scratch / "pic.tsa");
        EXPECT_EQ(dib.header.biBitCount, 16);
        EXPECT_EQ(dib.header.biCompression, BI_BITFIELDS);
        EXPECT_EQ(dib.masks[0], bits == 15 ? 0x7C00u : 0xF800u);
        EXPECT_EQ(dib.masks[1], bits == 15 ? 0x03E0u : 0x07E0u);
        EXPECT_EQ(dib.masks[2], 0x001Fu);
        // 3 pixels at 16 bits pad to 8-byte rows, so byte 8 starts row 1 and must hold Pattern(1,
        // 0), which is 7, copied unchanged.
        EXPECT_EQ(dib.bits[8], Pattern(1, 0));
    }
}

TEST_F(ImporterHostTest, DibHeadersThatCannotBeHonouredFail)
{
    // The headers follow BITMAPINFOHEADER order, so 300 is biClrUsed. Every case throws
    // CUserException. Only a cancelled data call sets an error number, kImportErrCancelled, while
    // the rest leave 0.
    const struct {
        const char* what;
        BITMAPINFOHEADER header;
        int32_t dataStatus;
        int32_t error;
    } cases[] = {
        {"12 bits", {40, 4, 4, 1, 12, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"negative height", {40, 4, -4, 1, 24, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"zero width", {40, 0, 4, 1, 24, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"colour table over 256", {40, 4, 4, 1, 8, 0, 0, 0, 0, 300, 0}, 0, 0},
        {"too wide", {40, kMaxImportExtent + 1, 1, 1, 8, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"too large", {40, kMaxImportExtent, kMaxImportExtent, 1, 32, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"data status", {40, 4, 4, 1, 24, 0, 0, 0, 0, 0, 0}, kImageErrRead, 0},
        {"cancelled", {40, 4, 4, 1, 24, 0, 0, 0, 0, 0, 0}, kImageCancelled, kImportErrCancelled},
    };
    for (const auto& c : cases) {
        a->dib = c.header;
        a->dataStatus = c.dataStatus;
        CImporterHost host(kPattern.c_str());
        // Loading the importer itself must succeed, so the exception can only come from ImportDib.
        ASSERT_TRUE(host.LoadImporter(scratch / "pic.tsa", nullptr));
        ImportedDib dib;
        EXPECT_THROW(host.ImportDib(scratch / "pic.tsa", dib, INFINITE), CUserException) << c.what;
        EXPECT_EQ(host.GetErrorNumber(), c.error) << c.what;
    }
}

TEST(ImporterHostExtensions, ClassifiesPathsByTheTextAfterTheLastDot)
{
    EXPECT_TRUE(CImporterHost::IsBmpExtension("/a/B.bmp"));
    EXPECT_TRUE(CImporterHost::IsTextExtension("/a/notes.Txt"));
    EXPECT_TRUE(CImporterHost::IsTextExtension("main.CPP"));
    EXPECT_FALSE(CImporterHost::IsTextExtension("/a/README"));
    // A dot in a folder name doesn't make README a text file.
    EXPECT_FALSE(CImporterHost::IsTextExtension("/a/b.txt/README"));
    EXPECT_FALSE(CImporterHost::IsOleRenderable("/a/setup.exe"));
    EXPECT_FALSE(CImporterHost::IsOleRenderable("lib.DLL"));
    EXPECT_TRUE(CImporterHost::IsOleRenderable("/a/pic.png"));
    EXPECT_FALSE(CImporterHost::IsFitToRectExtension("a.svg"));
    // The fit-to-rect set is static and matched ignoring case. Clearing it at the end keeps it
    // from reaching other tests.
    CImporterHost::SetFitToRectExtensions({".svg"});
    EXPECT_TRUE(CImporterHost::IsFitToRectExtension("a.SVG"));
    CImporterHost::SetFitToRectExtensions({});
}
