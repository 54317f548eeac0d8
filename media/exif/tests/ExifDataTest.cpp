// The EXIF/ICC reader against exiv2 and exiftool on camera-like files built with ImageMagick
// and exiftool, on hand-built files (maker note, strip thumbnail, ZRW raw), and on broken
// files that must fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/image/Dib.h"
#include "media/exif/ExifData.h"
#include "platform/system/testsupport/RunCommand.h"

namespace fs = std::filesystem;

namespace {

// Every fixture path below is relative to the directory named by PVX_FIXTURES_DIR.
const fs::path kFixtures = fs::path(PVX_FIXTURES_DIR);

// A file that cannot be opened gives an empty vector, as the failed stream yields no characters.
std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Asks the shell whether the tool is on the PATH; status 0 means found, and tests needing a
// missing tool skip instead of failing.
bool HaveTool(const char* tool)
{
    return RunShellCommand(std::string("command -v ") + tool, ErrorOutput::Discarded).status == 0;
}

// A fresh directory per test, made by mkdtemp from the XXXXXX template and removed with everything
// in it when the object goes.
class TempDir {
public:
    TempDir()
    {
        std::string templ = (fs::temp_directory_path() / "exiftest.XXXXXX").string();
        // mkdtemp fills in the X characters in place, which the writable std::string buffer
        // allows.
        m_path = mkdtemp(templ.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    fs::path operator/(const std::string& name) const { return m_path / name; }

private:
    fs::path m_path;
};

// exiv2's group names mapped to our chain index and kind.
bool MapGroup(const std::string& group, int& chain, int& kind)
{
    // Only these five groups map to an IFD: Thumbnail is IFD1 of the main chain, the others sit in
    // chain 0, and any other group, such as a maker note's, is skipped by the caller.
    static const std::map<std::string, std::pair<int, int>> groups = {
        {"Image", {0, exif::kKindMain}}, {"Thumbnail", {1, exif::kKindMain}},
        {"Photo", {0, exif::kKindExif}}, {"GPSInfo", {0, exif::kKindGps}},
        {"Iop", {0, exif::kKindInterop}}};
    auto it = groups.find(group);
    if (it == groups.end())
        return false;
    chain = it->second.first;
    kind = it->second.second;
    return true;
}

// The value as exiv2 -pv prints it, for the types whose printing is plain.
bool FormatLikeExiv2(const CIfdEntry& e, std::string& out)
{
    // Multiple values print space-separated, so a SHORT of count 2 holding 6 and 1 gives "6 1";
    // ASCII returns the whole string at once, and any other type returns false so only its type
    // and count are compared.
    std::ostringstream s;
    for (uint32_t i = 0; i < e.GetCount(); ++i) {
        if (i)
            s << ' ';
        switch (e.GetType()) {
        case exif::kShort: s << e.GetShort(i); break;
        case exif::kLong: s << e.GetRawLong(i); break;
        case exif::kByte: s << int(e.GetByte(i)); break;
        case exif::kRational: s << e.GetRational(i).numerator << '/' << e.GetRational(i).denominator; break;
        case exif::kAscii: out = e.GetString(); return true;
        default: return false;
        }
    }
    out = s.str();
    return true;
}

// Every entry exiv2 lists is found with the same type name, count and (plain types) value.
void ExpectMatchesExiv2(const CExifData& data, const fs::path& file)
{
    // exiv2's type names mapped to the TIFF type codes that GetType returns.
    static const std::map<std::string, uint16_t> types = {
        {"Byte", 1}, {"Ascii", 2}, {"Short", 3}, {"Long", 4}, {"Rational", 5},
        {"Undefined", 7}, {"SLong", 9}, {"SRational", 10}};
    // Each -pv line gives the tag in hex, the group, the tag name, the type name, the count and
    // then the printed value.
    std::istringstream lines(RunCommand({"exiv2", "-pv", file.string()}, ErrorOutput::Discarded).output);
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string tagHex, group, name, type;
        uint32_t count = 0;
        f >> tagHex >> group >> name >> type >> count;
        int chain = 0, kind = 0;
        if (!MapGroup(group, chain, kind))
            continue;
        std::string value;
        // The value is the rest of the line after the count, leading spaces dropped, since it may
        // itself hold spaces.
        std::getline(f >> std::ws, value);
        const uint16_t tag = static_cast<uint16_t>(std::stoul(tagHex, nullptr, 16));
        SCOPED_TRACE(line);
        const CIfdEntry* e = data.FindEntry(tag, chain, kind);
        // A missing entry ends this check at once rather than dereferencing null.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetType(), types.at(type));
        EXPECT_EQ(e->GetCount(), count);
        std::string ours;
        if (FormatLikeExiv2(*e, ours)) {
            EXPECT_EQ(ours, value);
        }
        ++checked;
    }
    // Requiring more than five compared lines keeps an empty or unparsable exiv2 output from
    // passing.
    EXPECT_GT(checked, 5);
}

// The generated JPEG and the separate small JPEG embedded in it as its thumbnail.
struct CameraFile {
    fs::path path;
    fs::path thumb;
};

// A camera-like JPEG: APP1 Exif directly after SOI (no JFIF), maker, model, date, GPS,
// interoperability and a JPEG thumbnail, in the given byte order.
CameraFile MakeCameraJpeg(const TempDir& dir, const std::string& order)
{
    CameraFile f{dir / ("camera-" + order + ".jpg"), dir / "thumb.jpg"};
    // A 96 x 64 fractal picture, and a 40 x 30 one for the thumbnail; exiftool then adds the tags.
    EXPECT_EQ(RunCommand({"convert", "-size", "96x64", "plasma:fractal", "-quality", "90", f.path.string()}).status, 0);
    EXPECT_EQ(RunCommand({"convert", "-size", "40x30", "plasma:fractal", f.thumb.string()}).status, 0);
    // Removing JFIF leaves APP1 Exif first after SOI, which this reader requires; ExifByteOrder
    // picks II or MM, Orientation# writes the number 6 as is, and ThumbnailImage<= loads the file
    // as IFD1's JPEG thumbnail.
    EXPECT_EQ(RunCommand({"exiftool", "-q", "-overwrite_original", "-JFIF:all=", "-ExifByteOrder=" + order, "-Make=Pelora",
                          "-Model=QV-50", "-DateTimeOriginal=2004:01:02 03:04:05", "-ExposureTime=0.01", "-FNumber=2.8",
                          "-Orientation#=6", "-UserComment=Tokyo", "-GPSLatitude=35.5", "-GPSLatitudeRef=N",
                          "-GPSLongitude=139.25", "-GPSLongitudeRef=E", "-GPSAltitude=12.5", "-InteropIndex=R98",
                          "-ThumbnailImage<=" + f.thumb.string(), f.path.string()})
                  .status,
              0);
    return f;
}

} // namespace

class ExifCameraJpegTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ExifCameraJpegTest, AgreesWithExiv2AndExiftool)
{
    // Without all three tools the test skips rather than failing.
    if (!HaveTool("convert") || !HaveTool("exiftool") || !HaveTool("exiv2"))
        GTEST_SKIP() << "ImageMagick, exiftool or exiv2 missing";
    TempDir dir;
    const CameraFile f = MakeCameraJpeg(dir, GetParam());
    CExifData data;
    ASSERT_EQ(data.ReadFile(f.path.string(), kExifSourceJpeg), 0);
    // The reader must report the byte order exiftool was told to write.
    EXPECT_EQ(data.IsBigEndian(), GetParam() == "MM");
    ExpectMatchesExiv2(data, f.path);

    // GPSLatitude, tag 2 of the GPS IFD, holds degrees, minutes and seconds; 35.5 degrees is 35
    // degrees 30 minutes, so the second rational's numerator is 30.
    const CIfdEntry* lat = data.FindEntry(0x0002, 0, exif::kKindGps);
    ASSERT_NE(lat, nullptr);
    EXPECT_EQ(lat->GetRational(1).numerator, 30u);

    uint32_t size = 0;
    int kind = 0;
    // The thumbnail must be JPEG, its bytes must equal exiftool's extraction exactly, and its
    // length must be the size GetThumbnailFormat reported.
    ASSERT_TRUE(data.GetThumbnailFormat(size, kind));
    EXPECT_EQ(kind, kExifThumbJpeg);
    std::vector<uint8_t> thumb;
    ASSERT_TRUE(data.GetJpegThumbnail(thumb));
    const std::string exiftoolThumb = RunCommand({"exiftool", "-b", "-ThumbnailImage", f.path.string()}).output;
    EXPECT_EQ(std::string(thumb.begin(), thumb.end()), exiftoolThumb);
    EXPECT_EQ(thumb.size(), size);
}

// Each camera test runs once little-endian (II) and once big-endian (MM).
INSTANTIATE_TEST_SUITE_P(ByteOrder, ExifCameraJpegTest, ::testing::Values("II", "MM"));

TEST(ExifDataTest, IccProfileFromOneAndFromSeveralApp2Chunks)
{
    if (!HaveTool("convert") || !HaveTool("exiftool"))
        GTEST_SKIP() << "ImageMagick or exiftool missing";
    TempDir dir;
    // The second profile is larger than one segment holds, so it is split into chunks.
    for (const char* profile : {"/usr/share/color/icc/sRGB.icc", "/usr/share/color/icc/LCMSLABI.ICM"}) {
        // A profile not installed on this machine is skipped, so the loop may check none, one or
        // both.
        if (!fs::exists(profile))
            continue;
        SCOPED_TRACE(profile);
        const fs::path jpg = dir / "icc.jpg";
        ASSERT_EQ(RunCommand({"convert", "-size", "64x48", "plasma:fractal", "-profile", profile, jpg.string()}).status, 0);
        // exiftool strips JFIF and writes only Make into IFD0, so the file has no Exif IFD but
        // still carries its APP2 profile.
        ASSERT_EQ(RunCommand({"exiftool", "-q", "-overwrite_original", "-JFIF:all=", "-Make=P", jpg.string()}).status, 0);
        CExifData data;
        EXPECT_EQ(data.ReadFile(jpg.string(), kExifSourceJpeg), -1); // no Exif IFD: EXIF fails
        const std::vector<uint8_t> expected = ReadAll(profile);
        // The profile is collected even though the EXIF read failed, and the reassembled chunks
        // must equal the profile file byte for byte.
        EXPECT_EQ(data.GetIccProfile(), expected);
        const std::string oracle = RunCommand({"exiftool", "-b", "-ICC_Profile", jpg.string()}).output;
        EXPECT_EQ(std::string(data.GetIccProfile().begin(), data.GetIccProfile().end()), oracle);
        // An ICC APP2 payload begins with the ICC_PROFILE signature and its NUL, 12 bytes, then
        // the chunk number and chunk count, hence at least 14 bytes.
        ASSERT_GE(data.GetFirstApp2().size(), 14u);
        EXPECT_EQ(std::string(data.GetFirstApp2().begin(), data.GetFirstApp2().begin() + 11), "ICC_PROFILE");
    }
}

// ReadFile reads of a JPEG only what comes before the picture data; it must find exactly what
// Read finds in the whole file: for camera files, profiles split into chunks, broken files and
// files cut short anywhere.
TEST(ExifDataTest, ReadingAJpegByPathFindsWhatTheWholeFileHolds)
{
    TempDir dir;
    // Two good fixtures and every broken JPEG fixture; the generated camera file with a chunked
    // profile joins when the tools and the profile exist.
    std::vector<fs::path> files = {kFixtures / "exif/makernote-be.jpg", kFixtures / "exif/tiny.jpg"};
    for (const auto& entry : fs::directory_iterator(kFixtures / "broken"))
        if (entry.path().extension() == ".jpg")
            files.push_back(entry.path());
    if (HaveTool("convert") && HaveTool("exiftool") && fs::exists("/usr/share/color/icc/LCMSLABI.ICM")) {
        const fs::path jpg = dir / "camera-icc.jpg";
        ASSERT_EQ(RunCommand({"convert", "-size", "64x48", "plasma:fractal", "-profile", "/usr/share/color/icc/LCMSLABI.ICM",
                              jpg.string()})
                      .status,
                  0);
        ASSERT_EQ(RunCommand({"exiftool", "-q", "-overwrite_original", "-JFIF:all=", "-Make=P", "-Model=Q",
                              "-DateTimeOriginal=2024:05:06 07:08:09", jpg.string()})
                      .status,
                  0);
        files.push_back(jpg);
    }
    // The count is taken before cut copies are appended, so only the original files are cut.
    const size_t whole = files.size();
    for (size_t i = 0; i < whole; ++i) {
        const std::vector<uint8_t> bytes = ReadAll(files[i]);
        // Cuts at 3 and 30 bytes, a third, a half and one byte short of the end; a cut not shorter
        // than the file is skipped, so a small file gets fewer copies.
        for (const size_t cut : {size_t(3), size_t(30), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
            if (cut >= bytes.size())
                continue;
            const fs::path part = dir / (files[i].stem().string() + "-" + std::to_string(cut) + ".jpg");
            // The copy holds only the first cut bytes, so it can end inside a segment or an IFD.
            std::ofstream(part, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(cut));
            files.push_back(part);
        }
    }
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        CExifData byPath, whole;
        // Both reads must give the same result code, including failures on truncated data.
        EXPECT_EQ(byPath.ReadFile(file.string(), kExifSourceJpeg), whole.Read(ReadAll(file), kExifSourceJpeg));
        EXPECT_EQ(byPath.GetTiffBase(), whole.GetTiffBase());
        // ASSERT so the indexed comparison below never runs past either list.
        ASSERT_EQ(byPath.CountEntries(), whole.CountEntries());
        for (size_t i = 0; i < whole.CountEntries(); ++i) {
            const CIfdEntry& a = byPath.Entries()[i];
            const CIfdEntry& b = whole.Entries()[i];
            EXPECT_EQ(a.GetTag(), b.GetTag());
            // File positions must agree, so reading only the part before the picture data must not
            // shift any offset.
            EXPECT_EQ(a.GetFilePosition(), b.GetFilePosition());
            EXPECT_TRUE(std::ranges::equal(a.GetData(), b.GetData())) << "entry " << i;
        }
        EXPECT_EQ(byPath.GetIccProfile(), whole.GetIccProfile());
        EXPECT_EQ(byPath.GetFirstApp2(), whole.GetFirstApp2());
        std::vector<uint8_t> thumbByPath, thumbWhole;
        EXPECT_EQ(byPath.GetJpegThumbnail(thumbByPath), whole.GetJpegThumbnail(thumbWhole));
        EXPECT_EQ(thumbByPath, thumbWhole);
    }
    // At least one cut copy must exist, or the loop above compared only whole files.
    EXPECT_GT(files.size(), whole) << "cut copies made";
}

TEST(ExifDataTest, BigEndianMakerNoteUserCommentAndDate)
{
    CExifData data;
    // A big-endian JPEG whose maker note holds an IFD and an embedded JPEG preview.
    ASSERT_EQ(data.ReadFile((kFixtures / "exif/makernote-be.jpg").string(), kExifSourceJpeg), 0);
    EXPECT_TRUE(data.IsBigEndian());

    const CIfdEntry* date = data.FindEntry(exif::kTagDateTimeOriginal, 0, exif::kKindExif);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->GetCount(), 20u); // stored as 19
    EXPECT_EQ(date->GetString(), "2004:01:02 03:04:05");

    const CIfdEntry* comment = data.FindEntry(exif::kTagUserComment, 0, exif::kKindExif);
    ASSERT_NE(comment, nullptr);
    // The first 8 bytes of a UserComment name its character code; the text follows them.
    const std::vector<uint8_t> text(comment->GetData().begin() + 8, comment->GetData().end());
    EXPECT_EQ(text, (std::vector<uint8_t>{'H', 0, 'i', 0, 0xE5, 0x65})); // now UTF-16LE

    // Maker note entries are listed under their own kind, each found by its tag in chain 0.
    const CIfdEntry* version = data.FindEntry(0x0000, 0, exif::kKindMakerNote);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(data.FindEntry(0x0001, 0, exif::kKindMakerNote)->GetShort(0), 7);
    std::vector<uint8_t> preview;
    // The preview the maker note holds must be exactly the bytes of tiny.jpg.
    ASSERT_TRUE(data.GetMakerNoteJpeg(preview));
    EXPECT_EQ(preview, ReadAll(kFixtures / "exif/tiny.jpg"));
}

TEST(ExifDataTest, StripThumbnailBecomesPaddedBottomUpBgrRows)
{
    // A 5 x 3 RGB strip thumbnail whose source pixel (x, y) holds R = 40x + y, G = R + 3 and B = R
    // + 6.
    CExifData data;
    ASSERT_EQ(data.ReadFile((kFixtures / "exif/strip-thumb.tif").string(), kExifSourceTiff), 0);
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> bits;
    ASSERT_TRUE(data.GetStripThumbnail(w, h, bits));
    ASSERT_EQ(w, 5u);
    ASSERT_EQ(h, 3u);
    const size_t stride = 16; // 15 bytes of pixels padded to 16
    ASSERT_EQ(bits.size(), stride * 3);
    // Rows come out bottom-up with channels B, G, R: pixel (1, 0), stored as 40, 43, 46, lands at
    // bytes 35 to 37 of the buffer, in its last row, as 46, 43, 40.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                const uint8_t want = static_cast<uint8_t>(x * 40 + (2 - c) * 3 + y); // B, G, R
                EXPECT_EQ(bits[(2 - y) * stride + x * 3 + c], want) << x << ',' << y << ',' << c;
            }
    // The same TIFF also carries a 132-byte ICC profile, which the TIFF path must find.
    const std::vector<uint8_t> icc = data.GetIccProfile();
    ASSERT_EQ(icc.size(), 132u);
    EXPECT_EQ(std::string(icc.begin() + 4, icc.begin() + 20), "fake-icc-profile");
}

TEST(ExifDataTest, SameEntriesFromTiffOffsetIfd0AndRawFile)
{
    // One set of entries read through three routes: a plain TIFF, a TIFF whose IFD0 is at offset
    // 20, and a ZRW raw.
    CExifData plain, offset, raw;
    ASSERT_EQ(plain.ReadFile((kFixtures / "exif/strip-thumb.tif").string(), kExifSourceTiff), 0);
    ASSERT_EQ(offset.ReadFile((kFixtures / "exif/ifd0-at-20.tif").string(), kExifSourceTiff), 0);
    ASSERT_EQ(raw.ReadFile((kFixtures / "exif/camera.zrw").string(), kExifSourceRaw), 0);
    // The raw file's TIFF base lies past 8, so matching entries show the reader followed its block
    // chain to the embedded TIFF.
    EXPECT_GT(raw.GetTiffBase(), 8u);
    for (const CExifData* other : {&offset, &raw}) {
        ASSERT_EQ(other->CountEntries(), plain.CountEntries());
        for (size_t i = 0; i < plain.CountEntries(); ++i) {
            const CIfdEntry& a = plain.Entries()[i];
            const CIfdEntry& b = other->Entries()[i];
            EXPECT_EQ(a.GetTag(), b.GetTag());
            EXPECT_EQ(a.GetKind(), b.GetKind());
            EXPECT_EQ(a.GetChainIndex(), b.GetChainIndex());
            // Pointers differ by the gap before IFD0; values must not.
            const bool pointer = a.GetTag() == exif::kTagExifIfd || a.GetTag() == exif::kTagStripOffsets;
            // Pointer entries are still compared for the raw file, so there they must equal the
            // plain TIFF's values.
            if (!pointer || other == &raw) {
                EXPECT_TRUE(std::equal(a.GetData().begin(), a.GetData().end(), b.GetData().begin(),
                                       b.GetData().end()))
                    << a.GetTag();
            }
        }
        EXPECT_EQ(other->GetIccProfile(), plain.GetIccProfile());
    }
}

TEST(ExifDataTest, SourcesWithoutExifForThisReader)
{
    // A JFIF APP0 comes before the APP1 Exif segment, so the JPEG path finds no Exif and returns
    // -1.
    const std::vector<uint8_t> jfifFirst = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0,
                                            1, 1, 0, 0, 1, 0, 1, 0, 0, 0xFF, 0xE1, 0, 8, 'E', 'x',
                                            'i', 'f', 0, 0, 0xFF, 0xD9};
    CExifData data;
    EXPECT_EQ(data.Read(jfifFirst, kExifSourceJpeg), -1);
    const std::vector<uint8_t> tiff = ReadAll(kFixtures / "exif/strip-thumb.tif");
    // With no source kind given, even a valid TIFF reads nothing and leaves no entries.
    EXPECT_EQ(data.Read(tiff, kExifSourceNone), -1);
    EXPECT_EQ(data.CountEntries(), 0u);
    EXPECT_EQ(data.Read(tiff, kExifSourceRaw), -1); // not a ZRW block chain
    // Empty input fails for the TIFF path too.
    EXPECT_EQ(data.Read({}, kExifSourceTiff), -1);
}

// Per fixture: the read mode, the result ReadFile must return and the most entries the read may
// keep.
struct BrokenCase {
    const char* file;
    int mode;
    int result;
    size_t maxEntries;
};

class ExifBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ExifBrokenTest, FailsCleanlyAndQuickly)
{
    const BrokenCase& c = GetParam();
    // Timing the read and every accessor catches endless walks through cyclic or self-referencing
    // IFDs: all must finish within 5 seconds.
    const auto start = std::chrono::steady_clock::now();
    CExifData data;
    EXPECT_EQ(data.ReadFile((kFixtures / "broken" / c.file).string(), c.mode), c.result);
    EXPECT_LE(data.CountEntries(), c.maxEntries);
    uint32_t w = 0, h = 0, size = 0;
    int kind = 0;
    std::vector<uint8_t> bytes;
    // Results are ignored; each accessor only has to return on whatever partial data the read
    // left.
    data.GetThumbnailFormat(size, kind);
    data.GetStripThumbnail(w, h, bytes);
    data.GetJpegThumbnail(bytes);
    data.GetMakerNoteJpeg(bytes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A result of 0 means the read succeeds on what was valid, -1 that it fails; either way the entry
// ceiling bounds what a broken structure may yield.
INSTANTIATE_TEST_SUITE_P(
    Files, ExifBrokenTest,
    ::testing::Values(
        // IFD0 and IFD1 once each, then the cycle ends the chain.
        BrokenCase{"exif-ifd-chain-cycle.jpg", kExifSourceJpeg, 0, 4},
        // Exif IFD read once; the loops back to IFD0 and to itself are not followed.
        BrokenCase{"exif-subifd-loop.jpg", kExifSourceJpeg, 0, 5},
        // The three impossible values are dropped, IFD1 past the end ends the chain.
        BrokenCase{"exif-offsets-past-end.jpg", kExifSourceJpeg, 0, 3},
        BrokenCase{"exif-huge-entry-count.jpg", kExifSourceJpeg, -1, 2},
        BrokenCase{"exif-ifd0-offset-below-8.tif", kExifSourceTiff, -1, 0},
        BrokenCase{"exif-shared-value-block.tif", kExifSourceTiff, -1, 2000},
        BrokenCase{"exif-short-makernote.jpg", kExifSourceJpeg, 0, 3},
        BrokenCase{"exif-strip-thumb-oversized.tif", kExifSourceTiff, 0, 8},
        BrokenCase{"exif-app2-bad-lengths.jpg", kExifSourceJpeg, 0, 3},
        BrokenCase{"zrw-ttw-past-end.zrw", kExifSourceRaw, -1, 0}),
    [](const auto& info) {
        // gtest names allow only letters, digits and underscores, so every other character of the
        // file name becomes an underscore.
        std::string name = info.param.file;
        // The cast to unsigned char keeps isalnum defined for bytes above 127.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(ExifDataTest, OversizedStripIsCopiedRowByRowWithinTheRows)
{
    CExifData data;
    // This fixture's strip holds more bytes than its thumbnail rows need.
    ASSERT_EQ(data.ReadFile((kFixtures / "broken/exif-strip-thumb-oversized.tif").string(), kExifSourceTiff), 0);
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> bits;
    ASSERT_TRUE(data.GetStripThumbnail(w, h, bits));
    EXPECT_EQ(bits.size(), size_t(24) * 5); // 21 bytes of pixels padded to 24, 5 rows
    // Each row takes 7 pixels, 21 bytes, from the strip; byte 20 is the last pixel byte of the
    // first stored row and byte 21 begins its padding.
    EXPECT_EQ(bits[20], 0x11);
    EXPECT_EQ(bits[21], 0xFF); // padding stays as filled, never strip bytes
}

TEST(ExifDataTest, App2WalkStopsAtBadLengthsWithoutNegativeAppend)
{
    CExifData data;
    // The return value is not checked; only what the APP2 walk kept matters here.
    data.ReadFile((kFixtures / "broken/exif-app2-bad-lengths.jpg").string(), kExifSourceJpeg);
    // Bad chunk lengths leave no profile, while the first APP2 segment is still kept with its 12
    // bytes.
    EXPECT_TRUE(data.GetIccProfile().empty());
    EXPECT_EQ(data.GetFirstApp2().size(), 12u);
}

TEST(ExifDataTest, EntryValuesFollowTheByteOrder)
{
    // The last constructor argument picks the byte order: with true, the bytes 0, 0, 0, 72 read as
    // 72.
    CIfdEntry be(exif::kTagXResolution, exif::kRational, 1, 0, 1, true);
    be.Value() = {0, 0, 0, 72, 0, 0, 0, 1};
    EXPECT_EQ(be.GetRational(0).numerator, 72u);
    EXPECT_EQ(be.GetRational(0).denominator, 1u);
    // An index past the count reads as 0 instead of touching bytes beyond the value.
    EXPECT_EQ(be.GetRawLong(5), 0u); // past the value
    CIfdEntry le(exif::kTagOrientation, exif::kShort, 2, 0, 1, false);
    le.Value() = {6, 0, 1, 0};
    // Index 1 of a two-SHORT entry reads bytes 2 and 3, giving 1, not a 32-bit value spanning
    // both.
    EXPECT_EQ(le.GetLong(1), 1u); // SHORT read as SHORT
    // The size is computed in 64 bits: 4 bytes times 0xFFFFFFFF is 0x3FFFFFFFC, which would wrap
    // in 32.
    EXPECT_EQ(CIfdEntry::GetValueSize(exif::kLong, 0xFFFFFFFFu), 0x3FFFFFFFCull);
    // Type 13 is not a known type and gives size 0.
    EXPECT_EQ(CIfdEntry::GetValueSize(13, 5), 0u);
}

TEST(ExifDataTest, LookupWalksTheListAndDeletingTakesOutOneEntry)
{
    CExifData data;
    ASSERT_EQ(data.ReadFile((kFixtures / "exif/strip-thumb.tif").string(), kExifSourceTiff), 0);
    // A reference to the reader's own vector, so it follows each deletion below.
    const std::vector<CIfdEntry>& list = data.Entries();
    ASSERT_GE(list.size(), 4u);
    const size_t count = list.size();
    // An entry with no place in the list, for the lookups and the deletion that must fail.
    const CIfdEntry stranger(exif::kTagOrientation, exif::kShort, 1, 0, 1, false);

    // FindPrevious gives the entry just before in the list, and null for the first entry, a
    // foreign one or null.
    EXPECT_EQ(data.FindPrevious(&list[0]), nullptr);
    EXPECT_EQ(data.FindPrevious(&list[2]), &list[1]);
    EXPECT_EQ(data.FindPrevious(&stranger), nullptr);
    EXPECT_EQ(data.FindPrevious(nullptr), nullptr);
    // FindEntryFrom searches only after the given entry, so starting at list[1] does not find
    // list[1] itself.
    EXPECT_EQ(data.FindEntryFrom(&list[0], list[1].GetTag(), list[1].GetChainIndex(), list[1].GetKind()), &list[1]);
    EXPECT_EQ(data.FindEntryFrom(&list[1], list[1].GetTag(), list[1].GetChainIndex(), list[1].GetKind()), nullptr);
    EXPECT_EQ(data.FindEntryFrom(&stranger, list[1].GetTag(), list[1].GetChainIndex()), nullptr);

    // A middle entry: its neighbours become adjacent and it is found no more.
    const CIfdEntry removed = list[1];
    const uint16_t third = list[2].GetTag();
    // The entry was copied above because deletion shifts the later entries down into its slot.
    ASSERT_TRUE(data.DeleteEntry(&list[1]));
    EXPECT_EQ(data.CountEntries(), count - 1);
    EXPECT_EQ(list[1].GetTag(), third);
    EXPECT_EQ(data.FindPrevious(&list[1]), &list[0]);
    EXPECT_EQ(data.FindEntry(removed.GetTag(), removed.GetChainIndex(), removed.GetKind()), nullptr);

    // The last and the first; an entry of no list is refused.
    const uint16_t beforeLast = list[list.size() - 2].GetTag();
    // Deleting the last entry makes the one before it last.
    ASSERT_TRUE(data.DeleteEntry(data.GetLastEntry()));
    EXPECT_EQ(data.GetLastEntry()->GetTag(), beforeLast);
    const uint16_t second = list[1].GetTag();
    ASSERT_TRUE(data.DeleteEntry(&list[0]));
    EXPECT_EQ(list[0].GetTag(), second);
    EXPECT_EQ(data.FindPrevious(&list[0]), nullptr);
    EXPECT_FALSE(data.DeleteEntry(&stranger));
    EXPECT_FALSE(data.DeleteEntry(nullptr));
    // Three deletions succeeded; the two refused ones changed nothing.
    EXPECT_EQ(data.CountEntries(), count - 3);
}

TEST(ExifDataTest, ThumbnailsAsDibs)
{
    // A strip-thumbnail TIFF and a JPEG with a maker-note preview but no IFD1.
    CExifData strips, maker;
    ASSERT_EQ(strips.ReadFile((kFixtures / "exif/strip-thumb.tif").string(), kExifSourceTiff), 0);
    CDib dib;
    ASSERT_TRUE(strips.GetThumbnail(dib));
    EXPECT_EQ(dib.GetSize(), (SIZE{5, 3}));
    EXPECT_EQ(dib.GetPixel(1, 0), RGB(40, 43, 46)); // top row, R G B as stored in the strip

    ASSERT_EQ(maker.ReadFile((kFixtures / "exif/makernote-be.jpg").string(), kExifSourceJpeg), 0);
    EXPECT_FALSE(maker.GetThumbnail(dib)); // no IFD1
    // A failed conversion leaves the DIB either zero-sized or invalid.
    EXPECT_TRUE(dib.GetSize() == (SIZE{0, 0}) || !dib.IsValid());
    ASSERT_TRUE(maker.GetMakerNoteThumbnail(dib));
    EXPECT_EQ(dib.GetSize(), (SIZE{8, 8}));

    CExifData broken;
    broken.ReadFile((kFixtures / "broken/exif-short-makernote.jpg").string(), kExifSourceJpeg);
    // A maker note too short to hold its preview gives no thumbnail.
    EXPECT_FALSE(broken.GetMakerNoteThumbnail(dib));

    // A JPEG thumbnail whose header claims 6664 x 52993 pixels for its few hundred bytes is
    // refused, not decoded into a picture of a gigabyte.
    CExifData huge;
    ASSERT_EQ(huge.ReadFile((kFixtures / "broken/exif-jpeg-thumb-claims-huge-picture.jpg").string(), kExifSourceJpeg), 0);
    std::vector<uint8_t> jpeg;
    // The JPEG bytes are still handed out; only decoding them into a DIB is refused.
    ASSERT_TRUE(huge.GetJpegThumbnail(jpeg));
    EXPECT_FALSE(huge.GetThumbnail(dib));
    EXPECT_FALSE(dib.IsValid());
}
