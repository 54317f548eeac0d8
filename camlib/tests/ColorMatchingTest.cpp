// The colour-matching entries and profile queries, compared with Little CMS on the same
// profiles and pixels.
#include "camlib/ColorMatching.h"
#include "colorlib/VCMLDSC2.h"
#include "media/testsupport/LabDifference.h"
#include "ScratchFolder.h"

#include <cstdio>
#include <dlfcn.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <random>
#include <utility>
#include <set>

namespace {

using pvxtest::DeltaE;
using pvxtest::kMeanDeltaE;
using pvxtest::kP99DeltaE;

// The size must be asked before the data; a data call with no size query first returns 16, as
// SizesDataAndErrors shows. The result is empty on either failure or on a zero size.
std::vector<uint8_t> ProfileBytes(int id, const char* path = nullptr)
{
    uint32_t size = 0;
    if (DSCGetProfileSize(id, path, &size) != 0 || size == 0)
        return {};
    std::vector<uint8_t> bytes(size);
    if (DSCGetProfileData(id, path, bytes.data()) != 0)
        return {};
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// An image of random 16-bit RGB pixels in one of the layouts and depths.
struct TestImage {
    // Samples take 1 byte at depth 0 and 2 otherwise, and layout 2 has four samples a pixel. Rows
    // get 2 padding bytes past the pixels. Every byte, padding included, comes from a seeded
    // mt19937, so images built with the same arguments are equal. The image points at this
    // object's own bytes, so a copy must repoint `pixels` before it is written.
    TestImage(int w, int h, uint32_t depth, uint32_t layout, uint32_t seed = 3)
    {
        const int bps = depth == 0 ? 1 : 2, step = layout == 2 ? 4 : 3;
        stride = w * step * bps + 2;
        bytes.resize(size_t(stride) * h);
        std::mt19937 rng(seed);
        for (auto& b : bytes)
            b = uint8_t(rng());
        image = DSCImage{bytes.data(), depth, 0x4949, uint16_t(h), uint16_t(w), layout, uint16_t(stride), {}};
    }
    // R, G, B of a pixel as 16-bit values.
    std::array<uint16_t, 3> Rgb(int x, int y) const
    {
        // Offsets per layout: 0 gives R,G,B, 1 gives B,G,R, and 2 skips the first sample. 16-bit
        // samples are read little-endian, and an 8-bit sample lands in the high byte, so 0x7F
        // reads as 0x7F00.
        static constexpr int kOffsets[3][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 3}};
        const int step = image.layout == 2 ? 4 : 3;
        std::array<uint16_t, 3> v{};
        for (int c = 0; c < 3; ++c) {
            const size_t s = size_t(x) * step + kOffsets[image.layout][c];
            const uint8_t* row = bytes.data() + size_t(y) * stride;
            v[size_t(c)] = image.depth == 0 ? uint16_t(row[s] << 8) : uint16_t(row[2 * s] | row[2 * s + 1] << 8);
        }
        return v;
    }
    std::vector<uint8_t> bytes;
    int stride;
    DSCImage image{};
};

// Colour difference between our result and Little CMS's for every pixel, in the
// destination's Lab.
DeltaE Compare(const TestImage& before, const TestImage& after, const std::vector<uint8_t>& source,
               const std::vector<uint8_t>& destination)
{
    cmsHPROFILE src = cmsOpenProfileFromMem(source.data(), cmsUInt32Number(source.size()));
    cmsHPROFILE dst = cmsOpenProfileFromMem(destination.data(), cmsUInt32Number(destination.size()));
    // The reference converts one pixel at a time, with perceptual intent and without Little CMS's
    // optimisations.
    cmsHTRANSFORM forward = cmsCreateTransform(src, TYPE_RGB_16, dst, TYPE_RGB_16, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    std::vector<uint16_t> ours, theirs;
    const bool eight = before.image.depth == 0;
    for (int y = 0; y < before.image.height; ++y) {
        for (int x = 0; x < before.image.width; ++x) {
            const auto in = before.Rgb(x, y);
            const auto matched = after.Rgb(x, y);
            uint16_t reference[3];
            cmsDoTransform(forward, in.data(), reference, 1);
            if (eight) {  // both through the same 8-bit output step
                // An 8-bit result keeps only the high byte, so the reference is cut the same way:
                // 0x12AB becomes 0x1200.
                for (auto& v : reference)
                    v = uint16_t(v & 0xFF00);
            }
            ours.insert(ours.end(), matched.begin(), matched.end());
            theirs.insert(theirs.end(), reference, reference + 3);
        }
    }
    // Both pixel sets are taken into Lab through the destination profile. The transform and
    // profiles are freed only after this comparison.
    const DeltaE result = pvxtest::CompareInLab(dst, TYPE_RGB_16, ours.data(), theirs.data(), ours.size() / 3);
    cmsDeleteTransform(forward);
    cmsCloseProfile(src);
    cmsCloseProfile(dst);
    return result;
}

DSCProfilePair Pair(int destination, int source, const char* destinationPath = nullptr,
                    const char* sourcePath = nullptr)
{
    // The destination comes first. The trailing null and two zeros give the pair no memory source.
    return DSCProfilePair{destination, source, destinationPath, sourcePath, nullptr, 0, 0};
}

struct Reports {
    std::vector<int> done;
    int cancelAt = -1;
    // `user` carries the Reports pointer. Each report is recorded, and returning 1 on the report
    // equal to cancelAt asks the entry to stop.
    static int Proc(int done, int total, intptr_t user)
    {
        auto* self = reinterpret_cast<Reports*>(user);
        EXPECT_EQ(total, 100);
        self->done.push_back(done);
        return done == self->cancelAt ? 1 : 0;
    }
};

} // namespace

// The built-in profiles 24 and 17 are written to files and used by path through id 1. The cases
// cover depths 0, 2 and 4, all three layouts, both entries and both directions.
TEST(ColorMatching, MatchesLittleCmsOnTheSameProfiles)
{
    camtest::ScratchFolder dir;
    const auto srgb = ProfileBytes(24), adobe = ProfileBytes(17);
    ASSERT_FALSE(srgb.empty());
    ASSERT_FALSE(adobe.empty());
    const std::string srgbPath = dir.File("srgb.icc"), adobePath = dir.File("adobe.icc");
    WriteBytes(srgbPath, srgb);
    WriteBytes(adobePath, adobe);
    const struct {
        bool display;
        uint32_t depth, layout;
        bool toAdobe;
    } cases[] = {{false, 0, 0, true}, {false, 0, 1, true}, {true, 0, 2, true},
                 {false, 4, 0, false}, {true, 4, 2, true}, {false, 2, 1, true}};
    for (const auto& c : cases) {
        TestImage before(37, 23, c.depth, c.layout);
        TestImage after = before;
        // The copy's pixels still point at `before`'s bytes until repointed here.
        after.image.pixels = after.bytes.data();
        const DSCProfilePair pair = c.toAdobe ? Pair(1, 1, adobePath.c_str(), srgbPath.c_str())
                                              : Pair(1, 1, srgbPath.c_str(), adobePath.c_str());
        const auto entry = c.display ? DSCDisplayColorMatchingExec : DSCColorMatchingExec;
        ASSERT_EQ(entry(0, &after.image, pair, nullptr, 0), 0);
        const DeltaE d = Compare(before, after, c.toAdobe ? srgb : adobe, c.toAdobe ? adobe : srgb);
        std::printf("Develib2 vs Little CMS, %s, depth %u layout %u: mean dE2000 %.3f, p99 %.3f\n",
                    c.toAdobe ? "sRGB to AdobeRGB" : "AdobeRGB to sRGB", c.depth, c.layout, d.mean, d.p99);
        EXPECT_LE(d.mean, kMeanDeltaE) << c.depth << "/" << c.layout;
        EXPECT_LE(d.p99, kP99DeltaE) << c.depth << "/" << c.layout;
        if (c.layout == 2) {  // the first sample of every pixel is neither read nor written
            const int bps = c.depth == 0 ? 1 : 2;
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x)
                    for (int b = 0; b < bps; ++b) {
                        // The first sample of pixel x starts at x * 4 * bps in its row: at depth
                        // 2, pixel 1 of row 0 starts at byte 8, so bytes 8 and 9 are checked.
                        const size_t i = size_t(y) * before.stride + size_t(x) * 4 * bps + b;
                        ASSERT_EQ(after.bytes[i], before.bytes[i]);
                    }
        }
        // Row padding stays as it was.
        EXPECT_EQ(after.bytes[size_t(before.stride) - 1], before.bytes[size_t(before.stride) - 1]);
    }
}

// The same pixels go through the lower-level CMP interface row by row, and the entry's output must
// equal it exactly. At depth 0 only the high byte is compared, because the entry writes 8 bits.
TEST(ColorMatching, EntryAddsNothingToTheMatchingInterface)
{
    const struct {
        uint32_t depth, layout;
        int source, destination;
    } cases[] = {{0, 0, 24, 17}, {0, 1, 27, 17}, {4, 0, 28, 24}, {2, 2, 24, 17}};
    for (const auto& c : cases) {
        TestImage before(37, 23, c.depth, c.layout);
        TestImage after = before;
        after.image.pixels = after.bytes.data();
        ASSERT_EQ(DSCColorMatchingExec(0, &after.image, Pair(c.destination, c.source), nullptr, 0), 0);
        // Source ids 27 and 28 stand for 24 and 17.
        const int source = c.source == 27 ? 24 : c.source == 28 ? 17 : c.source;
        const CMPProfileSource src{3, source, nullptr};
        const CMPProfileSource dst{3, c.destination, nullptr};
        ASSERT_EQ(CMPColorMatching_init16(0, 0, &src, &dst), 0);
        for (int y = 0; y < 23; ++y) {
            std::vector<uint16_t> row;
            for (int x = 0; x < 37; ++x)
                for (uint16_t v : before.Rgb(x, y))
                    row.push_back(v);
            // Each row of 37 pixels is converted in place in the row buffer.
            ASSERT_EQ(CMPColorMatching_exec16(0, row.data(), row.data(), 37), 0);
            for (int x = 0; x < 37; ++x) {
                const auto ours = after.Rgb(x, y);
                for (int k = 0; k < 3; ++k) {
                    const uint16_t direct = row[size_t(x) * 3 + k];
                    ASSERT_EQ(ours[size_t(k)], c.depth == 0 ? (direct & 0xFF00) : direct);
                }
            }
        }
        // The unit is ended after each case so the next init starts fresh.
        CMPColorMatching_end16(0);
    }
}

TEST(ColorMatching, ProfileFilesAndMemorySources)
{
    camtest::ScratchFolder dir;
    const auto srgb = ProfileBytes(24), adobe = ProfileBytes(17);
    const std::string adobePath = dir.File("adobe.icc"), srgbPath = dir.File("srgb.icc");
    WriteBytes(adobePath, adobe);
    WriteBytes(srgbPath, srgb);
    // Runs an entry on a fresh 20 x 9 picture; the pixels, or empty when it failed.
    const auto run = [&](int (*entry)(int, DSCImage*, DSCProfilePair, DSCProgressProc, intptr_t),
                         DSCProfilePair pair, int expected) {
        // Each run starts from the same seeded bytes, so equal outputs mean equal conversions.
        TestImage t(20, 9, 0, 0);
        t.image.pixels = t.bytes.data();
        EXPECT_EQ(entry(0, &t.image, pair, nullptr, 0), expected);
        return expected == 0 ? t.bytes : std::vector<uint8_t>{};
    };
    const auto fileToFile = run(DSCColorMatchingExec, Pair(1, 1, adobePath.c_str(), srgbPath.c_str()), 0);
    const auto fileToBuiltin = run(DSCColorMatchingExec, Pair(17, 1, nullptr, srgbPath.c_str()), 0);
    const auto builtinToFile = run(DSCColorMatchingExec, Pair(1, 24, adobePath.c_str()), 0);
    // The file-to-file result must differ from the unconverted bytes, so the conversion really
    // changed pixels.
    EXPECT_NE(fileToFile, TestImage(20, 9, 0, 0).bytes);
    // Source bytes with no path match like the same profile from a file; the destination
    // check does not need the source.
    DSCProfilePair memory = Pair(1, 1, adobePath.c_str());
    memory.sourceBytes = srgb.data();
    memory.sourceByteCount = uint32_t(srgb.size());
    EXPECT_EQ(run(DSCColorMatchingExec, memory, 0), fileToFile);
    memory.destinationId = 17;
    // With destination 17 and the memory source, the result must equal the built-in destination
    // with the source from a file.
    EXPECT_EQ(run(DSCColorMatchingExec, memory, 0), fileToBuiltin);
    EXPECT_EQ(run(DSCDisplayColorMatchingExec, Pair(1, 24, adobePath.c_str()), 0), builtinToFile);
    // Wrong device classes.
    auto printer = adobe;
    // Bytes 12..15 of an ICC header hold the device class; here it is rewritten to printer.
    std::memcpy(printer.data() + 12, "prtr", 4);
    WriteBytes(dir.File("printer.icc"), printer);
    // 21 means the profile's class or colour space does not suit the entry.
    run(DSCColorMatchingExec, Pair(1, 24, dir.File("printer.icc").c_str()), 21);
    run(DSCDisplayColorMatchingExec, Pair(1, 24, dir.File("printer.icc").c_str()), 21);
    run(DSCPrinterColorMatchingExec, Pair(1, 24, adobePath.c_str()), 21);
    // A printer profile passes the class check; one without tables is then refused by the
    // colour library, and its code comes back (20, a required tag missing).
    run(DSCPrinterColorMatchingExec, Pair(1, 24, dir.File("printer.icc").c_str()), 20);
    // A CMYK printer profile passes the class check but its output is not RGB.
    const std::string cmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    // This part runs only where that profile file exists.
    if (std::ifstream(cmyk).good()) {
        run(DSCPrinterColorMatchingExec, Pair(1, 24, cmyk.c_str()), 21);
        run(DSCColorMatchingExec, Pair(1, 24, cmyk.c_str()), 21);
    }
    // Files that are not there or not profiles: the library's code comes back.
    TestImage t(4, 4, 0, 0);
    EXPECT_NE(DSCColorMatchingExec(0, &t.image, Pair(1, 24, dir.File("none.icc").c_str()), nullptr, 0), 0);
    WriteBytes(dir.File("junk.icc"), std::vector<uint8_t>(300, 0x41));
    EXPECT_NE(DSCColorMatchingExec(0, &t.image, Pair(1, 24, dir.File("junk.icc").c_str()), nullptr, 0), 0);
    EXPECT_NE(DSCColorMatchingExec(0, &t.image, Pair(17, 1, nullptr, dir.File("junk.icc").c_str()), nullptr, 0), 0);
}

TEST(ColorMatching, ProgressNoMatchingAndCancel)
{
    // 250 rows of 10 pixels give several progress reports.
    TestImage before(10, 250, 0, 0);
    // Destination 27 or 28: only the reports, the image untouched.
    for (int destination : {27, 28}) {
        TestImage t = before;
        t.image.pixels = t.bytes.data();
        Reports r;
        EXPECT_EQ(DSCColorMatchingExec(0, &t.image, Pair(destination, 1, nullptr, "/nonexistent"), &Reports::Proc,
                                       reinterpret_cast<intptr_t>(&r)), 0);
        EXPECT_EQ(r.done, (std::vector<int>{0, 100}));
        EXPECT_EQ(t.bytes, before.bytes);
    }
    // A full run reports every hundred rows.
    TestImage full = before;
    full.image.pixels = full.bytes.data();
    Reports r;
    ASSERT_EQ(DSCColorMatchingExec(0, &full.image, Pair(17, 24), &Reports::Proc, reinterpret_cast<intptr_t>(&r)), 0);
    // Cancelling at report 46 leaves exactly 101 rows converted, so that report comes after row
    // 101.
    EXPECT_EQ(r.done, (std::vector<int>{0, 10, 46, 82, 100}));
    // Cancelled at the start, during the rows and at the end.
    const struct {
        int cancelAt;
        int convertedRows;
    } cases[] = {{0, 0}, {46, 101}, {100, 250}};
    for (const auto& c : cases) {
        TestImage t = before;
        t.image.pixels = t.bytes.data();
        Reports cancel;
        cancel.cancelAt = c.cancelAt;
        EXPECT_EQ(DSCColorMatchingExec(0, &t.image, Pair(17, 24), &Reports::Proc, reinterpret_cast<intptr_t>(&cancel)), 7);
        for (int y = 0; y < 250; ++y) {
            const size_t row = size_t(y) * before.stride;
            // Only the 30 pixel bytes of each row are compared, not the padding.
            const bool same = std::equal(t.bytes.begin() + long(row), t.bytes.begin() + long(row) + 30,
                                         full.bytes.begin() + long(row));
            const bool untouched = std::equal(t.bytes.begin() + long(row), t.bytes.begin() + long(row) + 30,
                                              before.bytes.begin() + long(row));
            ASSERT_TRUE(y < c.convertedRows ? same : untouched) << c.cancelAt << " row " << y;
        }
    }
    // The unit is closed after a cancel: the next call works.
    TestImage again = before;
    again.image.pixels = again.bytes.data();
    // A cancelled run leaves the entry usable: the next full run matches the uncancelled result.
    EXPECT_EQ(DSCColorMatchingExec(0, &again.image, Pair(17, 24), nullptr, 0), 0);
    EXPECT_EQ(again.bytes, full.bytes);
}

// Each bad image returns 16: depth 5, layout 3, no pixels, a stride of 17 below the 18-byte row,
// and a null image. Zero width or height returns 0 and leaves the bytes alone. A file id with no
// path or bytes also returns 16.
TEST(ColorMatching, ImagesItCannotHandle)
{
    TestImage t(6, 5, 0, 0);
    DSCImage image = t.image;
    image.depth = 5;
    EXPECT_EQ(DSCColorMatchingExec(0, &image, Pair(17, 24), nullptr, 0), 16);
    image = t.image;
    image.layout = 3;
    EXPECT_EQ(DSCColorMatchingExec(0, &image, Pair(17, 24), nullptr, 0), 16);
    image = t.image;
    image.pixels = nullptr;
    EXPECT_EQ(DSCColorMatchingExec(0, &image, Pair(17, 24), nullptr, 0), 16);
    image = t.image;
    image.stride = 17;
    EXPECT_EQ(DSCColorMatchingExec(0, &image, Pair(17, 24), nullptr, 0), 16);
    EXPECT_EQ(DSCColorMatchingExec(0, nullptr, Pair(17, 24), nullptr, 0), 16);
    const std::vector<uint8_t> before = t.bytes;
    for (auto [w, h] : {std::pair{0, 5}, std::pair{6, 0}}) {
        image = t.image;
        image.width = uint16_t(w), image.height = uint16_t(h);
        EXPECT_EQ(DSCColorMatchingExec(0, &image, Pair(17, 24), nullptr, 0), 0);
    }
    EXPECT_EQ(t.bytes, before);
    DSCProfilePair empty = Pair(17, 1);
    EXPECT_EQ(DSCColorMatchingExec(0, &t.image, empty, nullptr, 0), 16);
    EXPECT_EQ(DSCColorMatchingExec(0, &t.image, Pair(1, 24), nullptr, 0), 16);
}

TEST(ProfileQueries, SizesDataAndErrors)
{
    camtest::ScratchFolder dir;
    const auto adobe = ProfileBytes(17);
    ASSERT_GT(adobe.size(), 128u);
    // Generated profiles carry the time they were made in their header: compare the tags.
    const auto sameTags = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        // The first 128 bytes are the ICC header, which holds the creation time; the tags follow.
        // Id 28 must give the same tags as 17.
        return a.size() == b.size() && a.size() > 128 && std::equal(a.begin() + 128, a.end(), b.begin() + 128);
    };
    EXPECT_TRUE(sameTags(ProfileBytes(28), adobe));
    cmsHPROFILE h = cmsOpenProfileFromMem(adobe.data(), cmsUInt32Number(adobe.size()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);
    cmsCloseProfile(h);

    const std::string path = dir.File("adobe.icc");
    WriteBytes(path, adobe);
    EXPECT_TRUE(sameTags(ProfileBytes(1, path.c_str()), adobe));

    // The size is preset to 77 to show that a failure resets it to 0.
    uint32_t size = 77;
    EXPECT_NE(DSCGetProfileSize(99, nullptr, &size), 0);
    EXPECT_EQ(size, 0u);
    size = 77;
    EXPECT_NE(DSCGetProfileSize(1, dir.File("none.icc").c_str(), &size), 0);
    EXPECT_EQ(size, 0u);
    // Data for something whose size was not asked, or that changed since: no copy.
    std::vector<uint8_t> buffer(adobe.size() + 64, 0xCC);
    EXPECT_EQ(DSCGetProfileData(24, nullptr, buffer.data()), 16);
    ASSERT_EQ(DSCGetProfileSize(1, path.c_str(), &size), 0);
    auto grown = ProfileBytes(24);
    // The file is replaced after its size was asked. If the new size differs, the data call
    // returns 16 and copies nothing, leaving 0xCC in the buffer.
    WriteBytes(path, grown);
    if (grown.size() != adobe.size()) {
        EXPECT_EQ(DSCGetProfileData(1, path.c_str(), buffer.data()), 16);
        EXPECT_EQ(buffer[0], 0xCC);
    }
}

TEST(ProfileQueries, Description)
{
    camtest::ScratchFolder dir;
    // Builds a version 2.1 sRGB profile with the given description. Each length gets its own file
    // name.
    const auto makeProfile = [&](const std::string& text) {
        cmsHPROFILE h = cmsCreate_sRGBProfile();
        cmsSetProfileVersion(h, 2.1);
        cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(mlu, "en", "US", text.c_str());
        cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
        cmsMLUfree(mlu);
        const std::string path = dir.File("p" + std::to_string(text.size()) + ".icc");
        cmsSaveProfileToFile(h, path.c_str());
        cmsCloseProfile(h);
        return path;
    };
    char out[120];
    // The lengths sit around the limit: at most 99 characters plus the terminator are written, so
    // out[100] keeps its 0x5A fill.
    for (size_t length : {5u, 99u, 100u, 150u}) {
        std::string text(length, 'd');
        text[0] = 'A';
        std::memset(out, 0x5A, sizeof(out));
        ASSERT_EQ(DSCGetICCProfileDescription(makeProfile(text).c_str(), out), 0) << length;
        EXPECT_EQ(std::string(out), text.substr(0, std::min<size_t>(length, 99))) << length;
        EXPECT_EQ(out[100], 0x5A);
    }
    EXPECT_NE(DSCGetICCProfileDescription(dir.File("none.icc").c_str(), out), 0);
}

TEST(ProfileQueries, DisplayProfile)
{
    char out[260];
    // The lookup is injected. With no result, the call returns 17 and leaves an empty string; the
    // lookup is reset at the end.
    develib::SetDisplayProfileLookup([] { return std::optional<std::string>("/profiles/display.icc"); });
    EXPECT_EQ(DSCGetOSDefaultDisplayProfile(out), 0);
    EXPECT_STREQ(out, "/profiles/display.icc");
    develib::SetDisplayProfileLookup([] { return std::optional<std::string>(); });
    EXPECT_EQ(DSCGetOSDefaultDisplayProfile(out), 17);
    EXPECT_STREQ(out, "");
    develib::SetDisplayProfileLookup({});
}

TEST(Library, InitAndEndDoNothing)
{
    // Repeated init and end calls each return 0, in any count.
    EXPECT_EQ(DevelibInit(), 0);
    EXPECT_EQ(DevelibInit(), 0);
    EXPECT_EQ(DevelibEnd(), 0);
    EXPECT_EQ(DevelibEnd(), 0);
}

TEST(Library, ExportsEveryFunctionByName)
{
    // Loads the built library and checks that every name in the ordinal table resolves. The
    // ordinals must be 22 distinct values from 1 to 22, so each of 1..22 appears exactly once.
    void* module = dlopen(PVX_BINARY_DIR "/bin/libDevelib2.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    std::set<int> ordinals;
    for (const auto& e : kDevelib2Ordinals) {
        EXPECT_NE(dlsym(module, e.name), nullptr) << e.name;
        ordinals.insert(e.ordinal);
    }
    EXPECT_EQ(ordinals.size(), 22u);
    EXPECT_EQ(*ordinals.begin(), 1);
    EXPECT_EQ(*ordinals.rbegin(), 22);
    dlclose(module);
}
