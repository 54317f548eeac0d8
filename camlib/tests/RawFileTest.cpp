// ZRW parsing, the raw context (Init, Info, Save, End) and their error paths.
#include "camlib/PlaneFile.h"
#include "camlib/RawContext.h"
#include "camlib/ZrwFile.h"
#include "ScratchFolder.h"
#include "ZrwWriter.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace develib;
using zrwtest::BuildZrw;
using zrwtest::ZrwSpec;

namespace {

// A profile pair with 27 as its first field and null paths. InitWritesPlanesAndSettings expects a
// context built from it to have matching switched off.
DSCProfilePair NoMatching() { return DSCProfilePair{27, 24, nullptr, nullptr, nullptr, 0, 0}; }

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    // The read is capped at 1 GiB (1u << 30). A file that cannot be read comes back as an empty
    // vector, so a missing file compares equal to an empty one.
    return ReadWholeFile(path, 1u << 30).value_or(std::vector<uint8_t>{});
}

// Offset of the first byte of a block's data, found by its tag.
size_t BlockData(const std::vector<uint8_t>& f, const char* tag)
{
    // Matches the block layout that PutBlock writes: a zero byte, three tag letters, then a 4-byte
    // big-endian length, so the data starts 8 bytes after the zero. The first match anywhere in
    // the buffer wins, including one inside sample data.
    for (size_t i = 0; i + 8 <= f.size(); ++i) {
        if (f[i] == 0 && std::equal(tag, tag + 3, f.begin() + long(i) + 1))
            return i + 8;
    }
    // Returns 0 when no tag is found. Real block data never starts there, because the enclosing
    // ZRM block's own 8 header bytes come first.
    return 0;
}

using SpecEdit = std::function<void(ZrwSpec&)>;
using ByteEdit = std::function<void(std::vector<uint8_t>&)>;

// One row of the table: a spec edit applied before building, a byte edit applied to the built
// file, and the code ParseZrwHeader must return.
struct BrokenCase {
    const char* name;
    SpecEdit spec;
    ByteEdit bytes;
    int expected;
};

} // namespace

TEST(ZrwParse, BrokenFilesGiveCleanCodes)
{
    const SpecEdit same = [](ZrwSpec&) {};
    const ByteEdit asBuilt = [](std::vector<uint8_t>&) {};
    // Byte offsets follow BuildZrw: the ZRM length is at 4..7, the PRD tag at 9..11, its length at
    // 12..15 and its data from 16. The PRD data is 24 bytes long, so a length of 20 is short, and
    // 0x7F in byte 14 makes it at least 0x7F00. Rows that break the first block or the PRD expect
    // 1; every other row expects 4.
    const std::vector<BrokenCase> cases = {
        {"not ZRM", same, [](auto& f) { f[1] = 'X'; }, 4},
        {"empty", same, [](auto& f) { f.clear(); }, 4},
        {"header length past end", same, [](auto& f) { f[4] = 0xFF; }, 4},
        {"header length 2^32-1", same, [](auto& f) { f[4] = f[5] = f[6] = f[7] = 0xFF; }, 4},
        {"first block not PRD", same, [](auto& f) { f[9] = 'Q'; }, 1},
        {"short PRD", same, [](auto& f) { f[15] = 20; }, 1},
        {"PRD past header", same, [](auto& f) { f[14] = 0x7F; }, 1},
        {"bayer 0", [](ZrwSpec& s) { s.bayer = 0; }, asBuilt, 4},
        {"bayer 5", [](ZrwSpec& s) { s.bayer = 5; }, asBuilt, 4},
        {"bits 11", [](ZrwSpec& s) { s.bits = 11; }, asBuilt, 4},
        {"storage X", [](ZrwSpec& s) { s.storage = 'X'; }, asBuilt, 4},
        {"packed but 16 bits", [](ZrwSpec& s) { s.storage = 'Y', s.bits = 16; }, asBuilt, 4},
        {"image wider than sensor", [](ZrwSpec& s) { s.imageWidth = 65; }, asBuilt, 4},
        {"sensor too small", [](ZrwSpec& s) { s.sensorWidth = 16, s.imageWidth = 8; }, asBuilt, 4},
        {"samples cut short", same, [](auto& f) { f.pop_back(); }, 4},
        {"short WBG", same, [](auto& f) { f[BlockData(f, "WBG") - 1] = 11; }, 4},
        {"gain scale 4", [](ZrwSpec& s) { s.gainScale[1] = 4; }, asBuilt, 4},
        {"short RIF", [](ZrwSpec& s) { s.rif->resize(56); }, asBuilt, 4},
        {"block length past header", same, [](auto& f) { f[BlockData(f, "RIF") - 4] = 0x7F; }, 4},
        {"short TTW", same, [](auto& f) { f[BlockData(f, "TTW") - 1] = 9; }, 4},
    };
    for (const auto& c : cases) {
        ZrwSpec spec;
        // A TTW stub must be present for the "short TTW" row. The stub is 10 bytes long, so
        // writing 9 into its low length byte cuts it by one.
        spec.ttwValue = 9;
        c.spec(spec);
        auto file = BuildZrw(spec);
        c.bytes(file);
        ZrwHeader h;
        EXPECT_EQ(ParseZrwHeader(file, h, true), c.expected) << c.name;
    }
}

// The file's bayer value 3 is expected back as 2, since the file uses 1..4. The 12-bit default is
// expected to give a depth of 2. The TTW flag follows the stub's entry count: 9 sets it and 8
// clears it.
TEST(ZrwParse, ReadsHeaderBlocks)
{
    ZrwSpec spec;
    spec.bayer = 3;
    spec.ttwValue = 9;
    spec.gains[0] = 600;
    const auto file = BuildZrw(spec);
    ZrwHeader h;
    ASSERT_EQ(ParseZrwHeader(file, h, true), 0);
    EXPECT_EQ(h.modelNumber, 6u);
    EXPECT_EQ(h.sensorWidth, 64);
    EXPECT_EQ(h.sensorHeight, 48);
    EXPECT_EQ(h.depth, 2u);
    EXPECT_EQ(h.bayer, 2u);
    EXPECT_TRUE(h.ttw);
    EXPECT_TRUE(h.haveWbg);
    EXPECT_EQ(h.gains[0], 600);
    EXPECT_TRUE(h.haveRif);
    spec.ttwValue = 8;
    ASSERT_EQ(ParseZrwHeader(BuildZrw(spec), h, true), 0);
    EXPECT_FALSE(h.ttw);
}

// Each row pairs a model code with its model number and shows how RIF byte 1 is clamped. QV10,
// QV40 and the unknown code "ABCD" (model 255) cut +5 to +3, QV20 cuts -5 to -3, QV30 keeps 2 and
// QV50 keeps ±5.
TEST(ZrwParse, ModelsAndStepLimits)
{
    const struct {
        const char* code;
        uint32_t model;
        int rifStep;
        int kept;
    } cases[] = {{"QV10", 0, 5, 3}, {"QV20", 2, -5, -3}, {"QV30", 6, 2, 2}, {"QV40", 7, 5, 3},
                 {"QV50", 9, 5, 5}, {"QV50", 9, -5, -5}, {"ABCD", 255, 5, 3}};
    for (const auto& c : cases) {
        ZrwSpec spec;
        spec.modelCode = c.code;
        (*spec.rif)[1] = uint8_t(int8_t(c.rifStep));
        (*spec.rif)[2] = 127;  // "off" survives the clamp
        const auto file = BuildZrw(spec);
        ZrwHeader h;
        ASSERT_EQ(ParseZrwHeader(file, h, true), 0);
        EXPECT_EQ(h.modelNumber, c.model) << c.code;
        DSCDevelopSettings s{};
        // ApplyRif reads from the RIF data offset that the parse recorded, so it never looks at
        // the header itself.
        ApplyRif(std::span(file).subspan(h.rifDataOffset), h, s);
        EXPECT_EQ(s.setting1, c.kept) << c.code;
        EXPECT_EQ(s.setting2, 127);
        const DSCImageSize size = DevelopedSize(h);
        EXPECT_EQ(size.width, 56);  // sensor less 8, or the image size: the same here
        EXPECT_EQ(size.height, 40);
        EXPECT_EQ(size.depth, 4u);
    }
    // An image width of 30 is below the 56 given by the sensor width less 8, so the developed
    // width follows the image width.
    ZrwSpec spec;
    spec.modelCode = "QV50";
    spec.imageWidth = 30;
    ZrwHeader h;
    ASSERT_EQ(ParseZrwHeader(BuildZrw(spec), h, true), 0);
    EXPECT_EQ(DevelopedSize(h).width, 30);
}

// RIF bytes map to settings as follows: byte 0 to setting0, byte 3 (signed) to setting3, byte 4
// and its nibbles, byte 5 to the program index, byte 6 to an ISO code, byte 7 to the colour mode,
// bytes 8–9 big-endian to cameraValuesA[0], and byte 56 to the filter setting.
TEST(ZrwParse, RifFieldsAndIso)
{
    ZrwSpec spec;
    auto& rif = *spec.rif;
    rif[0] = 9;
    rif[3] = uint8_t(-2);
    rif[4] = 0x5C;
    rif[5] = 4;
    rif[6] = 'H';
    rif[7] = 0xF2;  // colour mode 2: colour, with the mode-2 flag
    rif[8] = 0x12, rif[9] = 0x34;
    rif[56] = 3;
    const auto file = BuildZrw(spec);
    ZrwHeader h;
    ASSERT_EQ(ParseZrwHeader(file, h, true), 0);
    DSCDevelopSettings s{};
    const RifValues v = ApplyRif(std::span(file).subspan(h.rifDataOffset), h, s);
    EXPECT_EQ(s.setting0, 9);
    EXPECT_EQ(s.setting3, -2);
    EXPECT_EQ(s.setting4, 0x5C);
    EXPECT_EQ(s.setting4Low, 0x0C);
    // The high nibble is stored offset by 8: 0x5C gives 5 − 8 = −3, and the default 0x80 gives 0.
    EXPECT_EQ(s.setting4High, 5 - 8);
    EXPECT_EQ(s.programIndex, 4);
    EXPECT_EQ(s.colorMode, 0);
    EXPECT_TRUE(v.mode2);
    EXPECT_EQ(v.iso, 800);
    EXPECT_EQ(s.cameraValuesA[0], 0x1234);
    EXPECT_EQ(s.filterSetting, 3);
    // Unknown ISO codes such as 'Z' fall back to 100, the same value that '0' gives.
    EXPECT_EQ(IsoFromCode('0'), 100);
    EXPECT_EQ(IsoFromCode('8'), 200);
    EXPECT_EQ(IsoFromCode('Z'), 100);
    rif[7] = 3;  // black and white: the filter setting is forced off
    const auto bw = BuildZrw(spec);
    ASSERT_EQ(ParseZrwHeader(bw, h, true), 0);
    ApplyRif(std::span(bw).subspan(h.rifDataOffset), h, s);
    EXPECT_EQ(s.colorMode, 1);
    EXPECT_EQ(s.filterSetting, 0);
}

// Samples stay below 4096, so they fit 12 bits in all three storages: L (left-aligned, shifted by
// 4 at 12 bits), R (right-aligned) and Y (two samples packed into three bytes). The check reads
// every 7th row and every 5th column.
TEST(ZrwParse, UnpacksEveryStorage)
{
    ZrwSpec spec;
    spec.sample = [](int x, int y) { return uint16_t((x * 37 + y * 11) % 4096); };
    for (char storage : {'L', 'R', 'Y'}) {
        spec.storage = storage;
        const auto file = BuildZrw(spec);
        ZrwHeader h;
        ASSERT_EQ(ParseZrwHeader(file, h, true), 0) << storage;
        const auto plane = UnpackRawSamples(file, h);
        for (int y = 0; y < 48; y += 7)
            for (int x = 0; x < 64; x += 5)
                ASSERT_EQ(plane[size_t(y) * 64 + x], spec.sample(x, y)) << storage;
    }
    // Three packed bytes 0x12 0x34 0x56 are the samples 0x123 and 0x456.
    spec.storage = 'Y';
    // Alternating 0x123 and 0x456 makes the first pair pack exactly into the bytes checked below.
    spec.sample = [](int x, int) { return uint16_t(x % 2 ? 0x456 : 0x123); };
    const auto file = BuildZrw(spec);
    ZrwHeader h;
    ASSERT_EQ(ParseZrwHeader(file, h, true), 0);
    EXPECT_EQ(file[h.dataOffset], 0x12);
    EXPECT_EQ(file[h.dataOffset + 1], 0x34);
    EXPECT_EQ(file[h.dataOffset + 2], 0x56);
    const auto plane = UnpackRawSamples(file, h);
    EXPECT_EQ(plane[0], 0x123);
    EXPECT_EQ(plane[1], 0x456);
}

TEST(RawContext, FreeSpaceThreshold)
{
    // The boundary is inclusive: 63,000,000 bytes passes, and one byte less fails.
    EXPECT_TRUE(HasRoomForDevelopment(63000000));
    EXPECT_FALSE(HasRoomForDevelopment(62999999));
}

TEST(RawContext, InitWritesPlanesAndSettings)
{
    camtest::ScratchFolder dir;
    ZrwSpec spec;
    (*spec.rif)[4] = 0x7A;
    // Each sample x + 100·y sets its column in the low digits and its row in the hundreds, so a
    // plane value tells where it came from.
    spec.sample = [](int x, int y) { return uint16_t(x + 100 * y); };
    ASSERT_TRUE(zrwtest::WriteFile(dir.File("a.zrw"), BuildZrw(spec)));
    DSCDevelopSettings s{};
    DSCImageSize size{};
    ASSERT_EQ(DSCZRWInit(dir.File("a.zrw").c_str(), &s, &size, NoMatching(), 1), 0);
    EXPECT_EQ(size.width, 56);
    EXPECT_EQ(size.height, 40);
    EXPECT_EQ(s.modelNumber, 6u);
    EXPECT_EQ(s.colorTemperature, 5500);
    EXPECT_EQ(s.whiteBalanceOption, 4);
    EXPECT_EQ(s.tint, 0);
    // Byte 4 and its nibbles survive Init (nothing overlaps them any more).
    EXPECT_EQ(s.setting4, 0x7A);
    // Byte 4 is 0x7A here, so the low nibble is 0x0A and the high nibble gives 7 − 8 = −1.
    EXPECT_EQ(s.setting4Low, 0x0A);
    EXPECT_EQ(s.setting4High, -1);
    EXPECT_FALSE(Context().matching);  // destination 27: no matching

    const auto full = ReadBytes(dir.TempFolder() + kFullPlaneFile);
    // The full plane covers the whole 64 × 48 sensor, not the 56 × 40 image, at 2 bytes per
    // sample.
    ASSERT_EQ(full.size(), 64u * 48 * 2);
    EXPECT_EQ(full[2 * (3 * 64 + 5)], 5 + 300 - 256);  // little-endian 16-bit sample 305
    EXPECT_EQ(full[2 * (3 * 64 + 5) + 1], 1);
    DSCImage record{};
    ASSERT_TRUE(DecodeImageRecord(ReadBytes(dir.TempFolder() + kFullPlaneRecord), record));
    EXPECT_EQ(record.width, 64);
    EXPECT_EQ(record.height, 48);
    EXPECT_EQ(record.depth, 2u);
    EXPECT_EQ(std::string(record.tempPath), dir.TempFolder() + kFullPlaneFile);
    // Reduced plane: the top-left 2 x 2 cell of every 8 x 8 block.
    const auto reduced = ReadBytes(dir.TempFolder() + kReducedPlaneFile);
    // 64 / 8 = 8 blocks across times 2 gives 16 columns, and 48 / 8 = 6 blocks down times 2 gives
    // 12 rows.
    ASSERT_EQ(reduced.size(), 16u * 12 * 2);
    const auto at = [&](int x, int y) { return reduced[2 * (y * 16 + x)] | reduced[2 * (y * 16 + x) + 1] << 8; };
    // Reduced x = 3 is block 1, cell column 1, so sensor x = 9. Reduced y = 2 is block 1, cell row
    // 0, so sensor y = 8. The value is therefore 9 + 800.
    EXPECT_EQ(at(3, 2), 9 + 100 * 8);
    EXPECT_EQ(at(2, 3), 8 + 100 * 9);

    DSCZRWEnd();
    // The test expects End to remove the temporary plane files that Init wrote.
    EXPECT_FALSE(std::filesystem::exists(dir.TempFolder() + kFullPlaneFile));
    EXPECT_FALSE(std::filesystem::exists(dir.TempFolder() + kReducedPlaneRecord));
}

// The test overwrites the caller's path string after Init. The context's destination path must
// still read the original name, so Init keeps its own copy. A second Init whose last argument is 0
// turns matching off even with the same pair.
TEST(RawContext, MatchingRequestIsCopied)
{
    camtest::ScratchFolder dir;
    ASSERT_TRUE(zrwtest::WriteFile(dir.File("a.zrw"), BuildZrw(ZrwSpec{})));
    std::string destination = dir.File("working.icc");
    DSCProfilePair pair{1, 27, destination.c_str(), nullptr, nullptr, 0, 0};
    DSCDevelopSettings s{};
    DSCImageSize size{};
    ASSERT_EQ(DSCZRWInit(dir.File("a.zrw").c_str(), &s, &size, pair, 1), 0);
    destination.assign(destination.size(), 'x');  // the caller's buffer changes or goes away
    ASSERT_TRUE(Context().matching);
    EXPECT_EQ(std::string(Context().pair.destinationPath), dir.File("working.icc"));
    ASSERT_EQ(DSCZRWInit(dir.File("a.zrw").c_str(), &s, &size, pair, 0), 0);
    EXPECT_FALSE(Context().matching);
    DSCZRWEnd();
}

// A truncated file returns 4 and leaves the settings byte-for-byte as the earlier good Init left
// them. The earlier context's plane file is also gone, so preview and save then both return 1. A
// missing path and a null path both return 6.
TEST(RawContext, FailedInitLeavesNoContext)
{
    camtest::ScratchFolder dir;
    ASSERT_TRUE(zrwtest::WriteFile(dir.File("good.zrw"), BuildZrw(ZrwSpec{})));
    auto broken = BuildZrw(ZrwSpec{});
    broken.resize(broken.size() - 10);
    ASSERT_TRUE(zrwtest::WriteFile(dir.File("broken.zrw"), broken));
    DSCDevelopSettings s{};
    DSCImageSize size{};
    ASSERT_EQ(DSCZRWInit(dir.File("good.zrw").c_str(), &s, &size, NoMatching(), 0), 0);
    const DSCDevelopSettings before = s;
    EXPECT_EQ(DSCZRWInit(dir.File("broken.zrw").c_str(), &s, &size, NoMatching(), 0), 4);
    EXPECT_EQ(std::memcmp(&before, &s, sizeof(s)), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.TempFolder() + kFullPlaneFile));
    uint8_t pixels[30]{};
    DSCImage out{pixels, 0, 0x4949, 2, 5, 0, 15, {}};
    EXPECT_EQ(DSCZRWPreviewExec(&out, s), 1);
    EXPECT_EQ(DSCZRWSaveFile(dir.File("copy.zrw").c_str(), &s), 1);
    EXPECT_EQ(DSCZRWInit(dir.File("missing.zrw").c_str(), &s, &size, NoMatching(), 0), 6);
    EXPECT_EQ(DSCZRWInit(nullptr, &s, &size, NoMatching(), 0), 6);
}

// Half the file is enough because only the header is parsed. An 8-byte file whose ZRM length
// claims 0xFFFFFFF0 bytes returns 4.
TEST(RawContext, InfoReadsOnlyTheHeader)
{
    camtest::ScratchFolder dir;
    ZrwSpec spec;
    spec.modelCode = "QV50";
    auto file = BuildZrw(spec);
    file.resize(file.size() / 2);  // samples are not needed for the header
    ASSERT_TRUE(zrwtest::WriteFile(dir.File("a.zrw"), file));
    DSCDevelopSettings s{};
    DSCImageSize size{};
    ASSERT_EQ(DSCGetZRWInfo(dir.File("a.zrw").c_str(), &s, &size), 0);
    EXPECT_EQ(s.modelNumber, 9u);
    EXPECT_EQ(size.width, 56);
    EXPECT_EQ(DSCGetZRWInfo(dir.File("none.zrw").c_str(), &s, &size), 6);
    ASSERT_TRUE(zrwtest::WriteFile(dir.File("b.zrw"), {0, 'Z', 'R', 'M', 0xFF, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(DSCGetZRWInfo(dir.File("b.zrw").c_str(), &s, &size), 4);
}

// Members initialise in declaration order. The dir folder is created, and XDG_DATA_HOME set,
// before raw is derived from it and before SetUp writes the file and runs Init. TearDown always
// ends the context.
class SavedRaw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zrwtest::WriteFile(raw, original));
        ASSERT_EQ(DSCZRWInit(raw.c_str(), &s, &size, NoMatching(), 0), 0);
    }
    void TearDown() override { DSCZRWEnd(); }

    camtest::ScratchFolder dir;
    const std::string raw = dir.File("a.zrw");
    const std::vector<uint8_t> original = BuildZrw(ZrwSpec{});
    DSCDevelopSettings s{};
    DSCImageSize size{};
};

TEST_F(SavedRaw, WritesSettingsIntoACopy)
{
    // These settings are written into RIF bytes 1 to 3 of the copy. Byte 4 keeps the file's 0x80.
    s.setting1 = -2, s.setting2 = 3, s.setting3 = 127;
    ASSERT_EQ(DSCZRWSaveFile(dir.File("copy.zrw").c_str(), &s), 0);
    const auto copy = ReadBytes(dir.File("copy.zrw"));
    ASSERT_EQ(copy.size(), original.size());
    const size_t rif = BlockData(copy, "RIF");
    EXPECT_EQ(int8_t(copy[rif + 1]), -2);
    EXPECT_EQ(copy[rif + 2], 3);
    EXPECT_EQ(copy[rif + 3], 127);
    EXPECT_EQ(copy[rif + 4], 0x80);  // byte 4 as the file had it
    // Saving writes only the copy; the raw file opened by Init stays byte-identical.
    EXPECT_EQ(ReadBytes(raw), original);

    // Read back through a new context.
    DSCDevelopSettings back{};
    ASSERT_EQ(DSCZRWInit(dir.File("copy.zrw").c_str(), &back, &size, NoMatching(), 0), 0);
    EXPECT_EQ(back.setting1, -2);
    EXPECT_EQ(back.setting2, 3);
    EXPECT_EQ(back.setting3, 127);
    // TearDown calls DSCZRWEnd again after this, so End also runs on a context that has already
    // ended.
    DSCZRWEnd();
}

// Every target that resolves to the raw file, whether a hard link, a symbolic link or a "./"
// spelling, returns 6 and leaves the raw bytes untouched.
TEST_F(SavedRaw, RefusesToDestroyFiles)
{
    // The raw file itself, by its name, a link or another spelling.
    ASSERT_EQ(::link(raw.c_str(), dir.File("hard.zrw").c_str()), 0);
    ASSERT_EQ(::symlink(raw.c_str(), dir.File("soft.zrw").c_str()), 0);
    for (const std::string& target : {raw, dir.File("hard.zrw"), dir.File("soft.zrw"), dir.Path() + "/./a.zrw"})
        EXPECT_EQ(DSCZRWSaveFile(target.c_str(), &s), 6) << target;
    EXPECT_EQ(ReadBytes(raw), original);
    // A file the user cannot write is not replaced.
    ASSERT_TRUE(zrwtest::WriteFile(dir.File("ro.zrw"), {1, 2, 3}));
    ::chmod(dir.File("ro.zrw").c_str(), 0444);
    if (::access(dir.File("ro.zrw").c_str(), W_OK) != 0) {  // root may write anything
        EXPECT_EQ(DSCZRWSaveFile(dir.File("ro.zrw").c_str(), &s), 6);
    }
    // An existing writable file is replaced whole.
    ASSERT_TRUE(zrwtest::WriteFile(dir.File("old.zrw"), std::vector<uint8_t>(100000, 7)));
    // The 100000-byte file is replaced by a copy exactly the size of the original, so nothing of
    // the old content remains.
    EXPECT_EQ(DSCZRWSaveFile(dir.File("old.zrw").c_str(), &s), 0);
    EXPECT_EQ(ReadBytes(dir.File("old.zrw")).size(), original.size());
    // A raw file that changed since Init is not copied.
    auto grown = original;
    grown.push_back(0);
    ASSERT_TRUE(zrwtest::WriteFile(raw, grown));
    // The raw file has grown by one byte since Init, so the save returns 6 and creates no output.
    // A target inside a missing folder returns 6 too.
    EXPECT_EQ(DSCZRWSaveFile(dir.File("new.zrw").c_str(), &s), 6);
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.zrw")));
    EXPECT_EQ(DSCZRWSaveFile(dir.File("nofolder/new.zrw").c_str(), &s), 6);
    // No temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    // TearDown then ends the context a second time.
    DSCZRWEnd();
}
