// Reading real profiles (checked against Little CMS and iccdump), broken copies of them,
// and profiles we create, read back by Little CMS.
#include "colorlib/VCMLDSC2.h"
#include "ColorTestSupport.h"
#include "platform/system/testsupport/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

using colortest::BE32;
using colortest::PutBE32;

namespace {

// Packs four characters big-endian, so Sig("curv") equals the type field as it lies in the file's
// bytes.
constexpr uint32_t Sig(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// Each path is skipped when its package is not installed; the comments list the content each one
// exercises.
const char* const kRealProfiles[] = {
    "/usr/share/color/icc/sRGB.icc",                    // v2 matrix/TRC, 1024-entry curves
    "/usr/share/color/icc/ghostscript/a98.icc",         // v2 matrix with gamma curves
    "/usr/share/color/icc/colord/AdobeRGB1998.icc",     // v4: parametric curves, mluc texts
    "/usr/share/color/icc/colord/Rec709.icc",           // v4 with curv tables and chad
    "/usr/share/color/icc/ghostscript/default_cmyk.icc", // v2 printer, mft2 and 8-bit mft1
    "/usr/share/color/icc/ghostscript/ps_cmyk.icc",     // v4.2 printer with XYZ PCS
    "/usr/share/color/icc/ITULab.icc",                  // Lab space profile
    "/usr/share/color/argyll/ref/lab2lab.icm",          // LUT-only input profile
    "/usr/share/color/icc/ghostscript/sgray.icc",       // grey, no colorants
};

class RealProfile : public ::testing::TestWithParam<const char*> {
protected:
    // Closing in TearDown runs even when an ASSERT returns early, so the next case never starts
    // with a profile open.
    void TearDown() override { VICCEnd(); }
};

TEST_P(RealProfile, HeaderAndTagsAgreeWithLittleCms)
{
    REQUIRE_PROFILE(path, GetParam());
    ASSERT_EQ(VICCInit(path.c_str()), 0);
    cmsHPROFILE ref = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(ref, nullptr);
    VICCHeader h{};
    ASSERT_EQ(VICCGetHeader(&h), 0);
    EXPECT_EQ(h.deviceClass, uint32_t(cmsGetDeviceClass(ref)));
    EXPECT_EQ(h.colorSpace, uint32_t(cmsGetColorSpace(ref)));
    EXPECT_EQ(h.pcs, uint32_t(cmsGetPCS(ref)));
    EXPECT_EQ(h.version, cmsGetEncodedICCversion(ref));
    // The size field in the header must equal the file's byte count.
    EXPECT_EQ(h.size, std::filesystem::file_size(path));
    uint32_t cls = 0;
    EXPECT_EQ(VICCDeviceClass(&cls), 0);

    const char* desc = nullptr;
    ASSERT_EQ(VICCProfileDescription(&desc), 0);
    char refDesc[512] = {};
    cmsGetProfileInfoASCII(ref, cmsInfoDescription, "en", "US", refDesc, sizeof refDesc);
    EXPECT_STREQ(desc, refDesc);
    // The returned text must end within 100 bytes, so a caller copying 100 bytes gets its
    // terminator.
    EXPECT_NE(std::memchr(desc, 0, 100), nullptr) << "a 100-byte copy stays inside the text";

    const cmsTagSignature colorantTags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    int (*colorants[3])(VICCXYZ*) = {VICCRedColorant, VICCGreenColorant, VICCBlueColorant};
    int (*trcs[3])(VICCCurve*) = {VICCRedTRC, VICCGreenTRC, VICCBlueTRC};
    const cmsTagSignature trcTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        VICCXYZ xyz{};
        const int err = colorants[c](&xyz);
        auto* refXYZ = static_cast<cmsCIEXYZ*>(cmsReadTag(ref, colorantTags[c]));
        // The library must report a colorant exactly when Little CMS finds the tag; grey and Lab
        // profiles have none and go on to the next channel.
        ASSERT_EQ(err == 0, refXYZ != nullptr);
        if (!refXYZ)
            continue;
        EXPECT_NEAR(xyz.X, refXYZ->X, 1e-4);
        EXPECT_NEAR(xyz.Z, refXYZ->Z, 1e-4);
        VICCCurve curve{};
        ASSERT_EQ(trcs[c](&curve), 0);
        auto* refCurve = static_cast<cmsToneCurve*>(cmsReadTag(ref, trcTags[c]));
        ASSERT_NE(refCurve, nullptr);
        // Single-entry curves hold a gamma with no table to sample; larger ones are checked at
        // every seventh entry, entry k against the reference at k / (count - 1), scaled to 65535
        // and allowed 2 steps.
        if (curve.count > 1) {
            for (uint32_t k = 0; k < curve.count; k += 7) {
                const double x = double(k) / (curve.count - 1);
                const double expected = cmsEvalToneCurveFloat(refCurve, float(x)) * 65535.0;
                EXPECT_NEAR(curve.entries[k], expected, 2.0) << "entry " << k;
            }
        }
    }
    VICCXYZ white{};
    ASSERT_EQ(VICCMediaWhitePoint(&white), 0);
    auto* refWhite = static_cast<cmsCIEXYZ*>(cmsReadTag(ref, cmsSigMediaWhitePointTag));
    ASSERT_NE(refWhite, nullptr);
    EXPECT_NEAR(white.Y, refWhite->Y, 1e-4);
    cmsCloseProfile(ref);
}

INSTANTIATE_TEST_SUITE_P(Debian, RealProfile, ::testing::ValuesIn(kRealProfiles));

// Shape of the table tags as argyll's iccdump reports them.
TEST(ProfileAccess, TableShapesAgreeWithIccdump)
{
    REQUIRE_PROFILE(path, "/usr/share/color/icc/ghostscript/default_cmyk.icc");
    ASSERT_EQ(VICCInit(path.c_str()), 0);
    VICCLut a2b{}, b2a{};
    ASSERT_EQ(VICCAToB0(&a2b), 0);
    ASSERT_EQ(VICCBToA0(&b2a), 0); // an 8-bit table, widened
    auto dump = [&](const char* tag) {
        // Errors are discarded, so empty text means iccdump could not run.
        return RunCommand({"iccdump", "-v3", "-t", tag, path}, ErrorOutput::Discarded).output;
    };
    auto number = [](const std::string& text, const char* key) {
        const size_t at = text.find(key);
        // Reads the integer after the key, or -1 when the key is absent, so a missing field fails
        // the comparison instead of matching 0.
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + std::strlen(key));
    };
    const std::string a2bText = dump("A2B0"), b2aText = dump("B2A0");
    if (a2bText.empty())
        GTEST_SKIP() << "iccdump is not installed";
    EXPECT_EQ(a2b.inputs, number(a2bText, "Input Channels = "));
    EXPECT_EQ(a2b.outputs, number(a2bText, "Output Channels = "));
    EXPECT_EQ(a2b.gridPoints, number(a2bText, "CLUT resolution = "));
    EXPECT_EQ(a2b.inputEntries, number(a2bText, "Input Table entries = "));
    EXPECT_EQ(b2a.gridPoints, number(b2aText, "CLUT resolution = "));
    // B2A0 is an 8-bit table: 256 input entries and grid values widened by 257, so its first grid
    // value is a multiple of 257.
    EXPECT_EQ(b2a.inputEntries, 256);
    EXPECT_EQ(b2a.clut[0] % 257, 0);
    VICCEnd();
}

// Broken copies of a real profile: every one gives 16 or 19 and never reads outside it.
TEST(ProfileAccess, BrokenProfilesGiveErrorsNotCrashes)
{
    REQUIRE_PROFILE(path, "/usr/share/color/icc/colord/AdobeRGB1998.icc");
    const std::vector<uint8_t> good = colortest::ReadFile(path);
    ASSERT_GT(good.size(), 300u);
    // The tag count sits at byte 128; the tag table follows from byte 132, 12 bytes per tag:
    // signature, offset, size.
    const uint32_t count = BE32(good, 128);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // change runs inside add, so the lambdas below that capture the loop's t by reference use it
    // while it is still alive.
    auto add = [&](const char* what, auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({what, std::move(b)});
    };
    add("truncated", [](auto& b) { b.resize(b.size() / 2); });
    add("header only", [](auto& b) { b.resize(128); });
    add("size below header", [](auto& b) { PutBE32(b, 0, 100); });
    add("size of 4 GiB", [](auto& b) { PutBE32(b, 0, 0xFFFFFFF0); });
    add("version 1", [](auto& b) { PutBE32(b, 8, 0x01FFFFFF); });
    add("version 7", [](auto& b) { PutBE32(b, 8, 0x07000000); });
    add("tag count past end", [](auto& b) { PutBE32(b, 128, 0x7FFFFFFF); });
    add("tag offset past end", [&](auto& b) { PutBE32(b, 132 + 4, uint32_t(b.size())); });
    add("tag size overflow", [&](auto& b) {
        // Offset 0xFFFFFFF0 plus size 0x20 wraps in 32 bits to 0x10, a sum small enough to look in
        // range.
        PutBE32(b, 132 + 4, 0xFFFFFFF0);
        PutBE32(b, 132 + 8, 0x20);
    });
    for (uint32_t t = 0; t < count; ++t) {
        const uint32_t sig = BE32(good, 132 + 12 * t);
        if (sig == Sig("rTRC")) // a table tag whose curve count runs past the tag
            add("curve count", [&](auto& b) {
                const uint32_t off = BE32(b, 132 + 12 * t + 4);
                PutBE32(b, off, Sig("curv"));
                // Bytes 8 to 11 of a curv tag hold its entry count; 0x00030000 is 196608 two-byte
                // entries, far more than the tag holds.
                PutBE32(b, off + 8, 0x00030000);
            });
        if (sig == Sig("desc"))
            add("mluc record past tag", [&](auto& b) {
                const uint32_t off = BE32(b, 132 + 12 * t + 4);
                // The first mluc record starts 16 bytes into the tag and its length field 4 bytes
                // later; 0x7FFFFFF0 there reaches far past the tag.
                PutBE32(b, off + 16 + 4, 0x7FFFFFF0);
            });
    }
    colortest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.File("broken.icc");
        ASSERT_TRUE(colortest::WriteFile(file, c.bytes));
        int err = VICCInit(file.c_str());
        if (err == 0) {
            VICCCurve curve;
            const char* text;
            const int r = VICCRedTRC(&curve);
            const int d = VICCProfileDescription(&text);
            // When the file is accepted, its damage must show up in at least one of the two tag
            // reads, as 16.
            EXPECT_TRUE(r == 16 || d == 16) << "a tag reader took a broken tag";
        } else {
            EXPECT_TRUE(err == 16 || err == 19) << err;
        }
        VICCEnd();
        // The same bytes go through the in-memory path too, which may accept them when the damage
        // lies in tags it does not read.
        const int mem = VICCSetIccProfile(uint32_t(c.bytes.size()), c.bytes.data());
        EXPECT_TRUE(mem == 0 || mem == 16 || mem == 19) << mem;
        VICCEnd();
    }
}

TEST(ProfileAccess, VersionAndSizeLimits)
{
    REQUIRE_PROFILE(path, "/usr/share/color/icc/ghostscript/a98.icc");
    std::vector<uint8_t> b = colortest::ReadFile(path);
    struct Case {
        uint32_t version;
        size_t size;
        int expected;
    } cases[] = {
        {0x01FFFFFF, 0, 19}, {0x06000001, 0, 19}, {0x06000000, 0, 0},
        {0x04200000, 0x400001, 19}, {0x02100000, 0x400001, 0}, {0x04200000, 0x400000, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> p = b;
        if (c.size)
            p.resize(c.size, 0);
        // The header size is rewritten to the padded length, so each case differs from a valid
        // profile only in version and size.
        PutBE32(p, 0, uint32_t(p.size()));
        PutBE32(p, 8, c.version);
        EXPECT_EQ(VICCSetIccProfile(uint32_t(p.size()), p.data()), c.expected) << std::hex << c.version;
        VICCEnd();
    }
    // The header still declares the full size, so passing one byte less is refused; 100 bytes is
    // shorter than the 128-byte header.
    EXPECT_EQ(VICCSetIccProfile(uint32_t(b.size() - 1), b.data()), 16);
    EXPECT_EQ(VICCSetIccProfile(100, b.data()), 16);
    EXPECT_EQ(VICCInit("/nonexistent/profile.icc"), 18);
}

TEST(ProfileAccess, WritingToAnOpenedProfileIsRefused)
{
    REQUIRE_PROFILE(path, "/usr/share/color/icc/ghostscript/a98.icc");
    ASSERT_EQ(VICCInit(path.c_str()), 0);
    // Setting a tag on a profile opened for reading is refused.
    EXPECT_EQ(VICCSetTechnology(Sig("CRT ")), 16);
    EXPECT_EQ(VICCProfileSize(), 0u) << "the failed write closes the profile";
    const char* text;
    EXPECT_EQ(VICCProfileDescription(&text), 16);
    VICCEnd();
}

const VICCNewHeader kMonitor{Sig("mntr"), Sig("MSFT"), Sig("mdl1"), Sig("mfr1"), Sig("RGB "), Sig("XYZ ")};

TEST(ProfileAccess, CreatedProfileLayout)
{
    ASSERT_EQ(VICCCreate(nullptr, &kMonitor), 0);
    ASSERT_EQ(VICCSetProfileDescription("sRGB"), 0);
    const uint16_t gamma = 0x0233;
    ASSERT_EQ(VICCSetRedTRC(1, &gamma), 0);
    const VICCXYZ white{0.9642, 1.0, 0.8249};
    ASSERT_EQ(VICCSetMediaWhitePoint(&white), 0);
    uint32_t size = 0;
    void* bytes = nullptr;
    ASSERT_EQ(VICCGetIccProfile(&size, &bytes), 0);
    std::vector<uint8_t> p(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    // Three tags: description, red curve and white point, in the order they were set.
    ASSERT_EQ(BE32(p, 128), 3u);
    EXPECT_EQ(BE32(p, 0), size);
    EXPECT_EQ(BE32(p, 4), Sig("Win "));
    EXPECT_EQ(BE32(p, 8), 0x02200000u);
    // A v2 text description of "sRGB": 8 bytes of type header, 4 of count, 5 of text with
    // terminator, 8 of empty Unicode part and 70 of ScriptCode part, 95 in all.
    EXPECT_EQ(BE32(p, 132 + 8), 95u) << "desc of a 4-character text";
    // A one-entry curve is 12 bytes of type header and count plus one 2-byte gamma, 14.
    EXPECT_EQ(BE32(p, 144 + 8), 14u);
    const uint32_t curveAt = BE32(p, 144 + 4), whiteAt = BE32(p, 156 + 4);
    // Padding to a multiple of 4 adds two bytes after the curve, which must be zero.
    EXPECT_EQ(whiteAt, curveAt + 16) << "tags start on 4-byte boundaries";
    EXPECT_EQ(p[curveAt + 14], 0);
    EXPECT_EQ(p[curveAt + 15], 0);
    VICCEnd();
}

TEST(ProfileAccess, WrittenProfileReadsBackInLittleCmsAndKeepsABackup)
{
    colortest::TempDir dir;
    const std::string path = dir.File("made.icc");
    {
        // An older backup already present must be replaced by the profile's previous contents,
        // checked after writing.
        std::FILE* f = std::fopen((path + ".bak").c_str(), "wb");
        std::fputs("older backup", f);
        std::fclose(f);
    }
    ASSERT_TRUE(colortest::WriteFile(path, {'o', 'l', 'd'}));
    ASSERT_EQ(VICCCreate(path.c_str(), &kMonitor), 0);
    ASSERT_EQ(VICCSetProfileDescription("Made by the test"), 0);
    ASSERT_EQ(VICCSetCopyright("No copyright"), 0);
    const VICCXYZ r{0.4361, 0.2225, 0.0139}, g{0.3851, 0.7169, 0.0971}, b{0.1431, 0.0606, 0.7141};
    const VICCXYZ white{0.9642, 1.0, 0.8249};
    ASSERT_EQ(VICCSetRedColorant(&r), 0);
    ASSERT_EQ(VICCSetGreenColorant(&g), 0);
    ASSERT_EQ(VICCSetBlueColorant(&b), 0);
    ASSERT_EQ(VICCSetMediaWhitePoint(&white), 0);
    std::vector<uint16_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = uint16_t(std::lround(65535.0 * std::pow(i / 255.0, 2.2)));
    ASSERT_EQ(VICCSetRedTRC(256, table.data()), 0);
    ASSERT_EQ(VICCSetGreenTRC(256, table.data()), 0);
    ASSERT_EQ(VICCSetBlueTRC(256, table.data()), 0);
    ASSERT_EQ(VICCSetTechnology(Sig("CRT ")), 0);
    // A 2-input, 3-output table with 3 grid points.
    std::vector<uint16_t> in = {0, 65535, 0, 65535}, out = {0, 65535, 0, 65535, 0, 65535};
    std::vector<uint16_t> clut(9 * 3);
    for (size_t i = 0; i < clut.size(); ++i)
        clut[i] = uint16_t(i * 2000);
    VICCLut lut{2, 3, 2, 2, 3, {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000}, in.data(), out.data(), clut.data()};
    ASSERT_EQ(VICCSetGamut(&lut), 0);
    ASSERT_EQ(VICCEnd(), 0);

    EXPECT_EQ(colortest::ReadFile(path + ".bak"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    cmsHPROFILE ref = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(ref, nullptr);
    char desc[256] = {};
    cmsGetProfileInfoASCII(ref, cmsInfoDescription, "en", "US", desc, sizeof desc);
    EXPECT_STREQ(desc, "Made by the test");
    auto* red = static_cast<cmsCIEXYZ*>(cmsReadTag(ref, cmsSigRedColorantTag));
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(red->X, 0.4361, 1e-4);
    auto* curve = static_cast<cmsToneCurve*>(cmsReadTag(ref, cmsSigGreenTRCTag));
    ASSERT_NE(curve, nullptr);
    // 0x8080 is 128 × 257, the position of entry 128 of a 256-entry curve, so the evaluation lands
    // on that entry.
    EXPECT_EQ(cmsEvalToneCurve16(curve, 0x8080), table[128]);
    EXPECT_EQ(cmsGetEncodedICCversion(ref), 0x02200000u);
    auto* tech = static_cast<cmsTechnologySignature*>(cmsReadTag(ref, cmsSigTechnologyTag));
    ASSERT_NE(tech, nullptr);
    EXPECT_EQ(uint32_t(*tech), Sig("CRT "));
    auto* gamut = static_cast<cmsPipeline*>(cmsReadTag(ref, cmsSigGamutTag));
    ASSERT_NE(gamut, nullptr);
    uint16_t node[2] = {0xFFFF, 0x8000}, result[3];
    cmsPipelineEval16(node, result, gamut);
    // The first input at 0xFFFF is grid index 2, the second at 0x8000 index 1; node 2 × 3 + 1 = 7
    // has its outputs from 21, and clut[21] is 42000.
    EXPECT_EQ(result[0], clut[(2 * 3 + 1) * 3]);
    EXPECT_NE(cmsReadTag(ref, cmsSigCopyrightTag), nullptr);
    cmsCloseProfile(ref);

    // Written again: the profile just made becomes the backup.
    const std::vector<uint8_t> first = colortest::ReadFile(path);
    ASSERT_EQ(VICCCreate(path.c_str(), &kMonitor), 0);
    ASSERT_EQ(VICCSetProfileDescription("Second"), 0);
    ASSERT_EQ(VICCEnd(), 0);
    EXPECT_EQ(colortest::ReadFile(path + ".bak"), first);
}

TEST(ProfileAccess, ProfileSequenceAndVideoTablesReadByLittleCms)
{
    colortest::TempDir dir;
    const std::string path = dir.File("seq.icc");
    VICCNewHeader link{Sig("link"), Sig("APPL"), 0, 0, Sig("RGB "), Sig("RGB ")};
    ASSERT_EQ(VICCCreate(path.c_str(), &link), 0);
    VICCSequenceRecord rec[2] = {{Sig("mfr1"), Sig("mdl1"), {0, 0}, Sig("CRT "), "Maker", "Model"},
                                 {Sig("mfr2"), Sig("mdl2"), {1, 0}, Sig("dcam"), "Second", ""}};
    ASSERT_EQ(VICCSetProfileSequenceDesc(2, rec), 0);
    // Five records exceed the four allowed.
    EXPECT_EQ(VICCSetProfileSequenceDesc(5, rec), 16) << "at most four records";
    ASSERT_EQ(VICCCreate(path.c_str(), &link), 0);
    ASSERT_EQ(VICCSetProfileSequenceDesc(2, rec), 0);
    std::vector<uint8_t> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[size_t(i)] = uint8_t(i);
    // Identity ramps of 256 bytes per channel, so the curve read back at 0.5 must give about 0.5.
    ASSERT_EQ(VICCSetColorSyncVCG(256, ramp.data(), ramp.data(), ramp.data()), 0);
    ASSERT_EQ(VICCEnd(), 0);
    cmsHPROFILE ref = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(ref, nullptr);
    auto* seq = static_cast<cmsSEQ*>(cmsReadTag(ref, cmsSigProfileSequenceDescTag));
    ASSERT_NE(seq, nullptr);
    ASSERT_EQ(seq->n, 2u);
    EXPECT_EQ(uint32_t(seq->seq[1].deviceMfg), Sig("mfr2"));
    char text[64] = {};
    // The first record's model text must come back as written.
    cmsMLUgetASCII(seq->seq[0].Model, "en", "US", text, sizeof text);
    EXPECT_STREQ(text, "Model");
    auto* vcgt = static_cast<cmsToneCurve**>(cmsReadTag(ref, cmsSigVcgtTag));
    ASSERT_NE(vcgt, nullptr);
    EXPECT_NEAR(cmsEvalToneCurveFloat(vcgt[1], 0.5f), 0.5, 0.01);
    cmsCloseProfile(ref);
}

} // namespace
