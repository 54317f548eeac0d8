// The EXIF writer and export blocks: blocks built from real EXIF data (written big-endian by
// exiftool), put into JPEG files and checked by exiftool -validate, exiv2 and Pillow; and the
// layout rules that those readers rely on (thumbnail offset, APP1 limit, maker note length,
// ICC chunks).
#include "media/exif/ByteBlob.h"
#include "media/exif/ExifWriter.h"
#include "media/plugins/ExportBlocks.h"
#include "media/image/ImageBuffer.h"
#include "media/jpeg/JpegService.h"
#include "platform/system/tests/ScratchFolder.h"
#include "platform/system/testsupport/RunCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// The string's bytes as they stand, with no terminator added.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Little-endian read. Callers keep `at + 1` inside `b`, since nothing here checks bounds.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is cast before its shift by 24, so a byte of 0x80 or more cannot overflow a
    // signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The entries of the IFD at `pos` of a little-endian TIFF structure: tag -> (type, count, field).
struct Field {
    uint16_t type;
    uint32_t count;
    // The 4-byte value field, read as one number whether the value fits inside it or is an offset;
    // callers decide which it is.
    uint32_t value;
};
// Reads the entry count at `pos`, then each 12-byte entry at pos + 2 + 12 * i, and, when `next` is
// given, the link that follows the last entry. Offsets are relative to the start of `tiff`.
std::map<uint16_t, Field> ReadIfd(const std::vector<uint8_t>& tiff, size_t pos, uint32_t* next = nullptr)
{
    std::map<uint16_t, Field> fields;
    const uint16_t n = U16(tiff, pos);
    uint16_t last = 0;
    for (uint16_t i = 0; i < n; ++i) {
        const size_t at = pos + 2 + 12 * i;
        // The order check allows equal tags. A duplicate passes it, but the map keeps only the
        // later entry.
        EXPECT_GE(U16(tiff, at), last) << "entries in ascending order";
        last = U16(tiff, at);
        fields[last] = Field{U16(tiff, at + 2), U32(tiff, at + 4), U32(tiff, at + 8)};
    }
    if (next)
        *next = U32(tiff, pos + 2 + 12 * n);
    return fields;
}

// A JPEG of the picture with the blocks as APP1 and APP2 segments (one APP2 per chunk).
std::string MakeJpeg(const CImageBuffer& picture, const std::vector<uint8_t>& exif, const std::vector<uint8_t>& icc)
{
    // Encodes the picture into a global memory block and copies out `bytes` bytes. It then splices
    // the given segments in right after the first two bytes of the encoded file.
    HGLOBAL output = GlobalAlloc(GHND, 0);
    DWORD bytes = 0;
    EncodeImageToJpeg(picture, 90, 72, 72, FALSE, nullptr, 0, nullptr, 0, output, &bytes, nullptr);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(output));
    const std::string plain(reinterpret_cast<const char*>(data), bytes);
    GlobalUnlock(output);
    GlobalFree(output);
    auto segment = [](uint8_t marker, const uint8_t* p, size_t n) {
        // Big-endian length that counts its own two bytes plus the payload. Example: a payload of
        // 100 gives the length bytes 0x00 0x66.
        std::string s{'\xFF', static_cast<char>(marker), static_cast<char>((n + 2) >> 8), static_cast<char>((n + 2) & 0xFF)};
        return s + std::string(reinterpret_cast<const char*>(p), n);
    };
    // The new segments go after the start-of-image marker and before every segment the encoder
    // wrote.
    std::string jpeg = plain.substr(0, 2);
    if (!exif.empty())
        jpeg += segment(0xE1, exif.data(), exif.size());
    // The ICC bytes are cut at a stride of kMaxMarkerPayload. Input already split into headered
    // chunks at that stride, as MakeIccApp2Chunks gives, comes out as one APP2 per chunk.
    for (size_t at = 0; at < icc.size(); at += kMaxMarkerPayload)
        jpeg += segment(0xE2, icc.data() + at, std::min<size_t>(kMaxMarkerPayload, icc.size() - at));
    return jpeg + plain.substr(2);
}

// Each test gets a scratch folder, a JPEG with known tag values that is read into `exif`, and a
// 300 x 200 picture of one colour.
class ExifWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = scratch / "source.jpg";
        const std::string plain = scratch / "plain.ppm";
        // convert, cjpeg and exiftool must be runnable; a failed tool ends the test before its
        // body runs.
        ASSERT_EQ(RunCommand({"convert", "-size", "300x200", "gradient:red-blue", plain}).status, 0);
        ASSERT_EQ(RunCommand({"cjpeg", "-outfile", source, plain}).status, 0);
        // exiftool writes big-endian ("MM") EXIF, so every value is converted on the way.
        ASSERT_EQ(RunCommand({"exiftool", "-q", "-overwrite_original", "-JFIF:all=", "-Make=Pelora", "-Model=PV 1",
                              "-Software=Velostra", "-XResolution=300", "-YResolution=300", "-ResolutionUnit=inches",
                              "-DateTimeOriginal=2004:05:06 07:08:09", "-ExposureTime=1/250", "-FNumber=2.8",
                              "-ExposureCompensation=-1/3", "-LightSource=Daylight", "-ISO=200", "-GPSLatitude=35.5",
                              "-GPSLatitudeRef=N", "-ExifVersion=0220", "-InteropIndex=R98", source})
                      .status,
                  0);
        // Reads the source as a JPEG; the check expects 0 back.
        ASSERT_EQ(exif.ReadFile(source, kExifSourceJpeg), 0);
        ASSERT_TRUE(picture.Create(kStorageHeap, SIZE{300, 200}, 11));
        // Every pixel gets the same three bytes, written row by row through GetRowPointer.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                std::memcpy(picture.GetRowPointer(y) + 3 * x, "\x20\x80\xE0", 3);
    }

    ScratchFolder scratch;
    std::string source;
    CExifData exif;
    CImageBuffer picture;
};

} // namespace

// A full JPEG block plus a chunked ICC profile must validate in exiftool and read back in exiv2
// and Pillow, thumbnail and profile included.
TEST_F(ExifWriterTest, JpegBlockPassesExiftoolAndReadsBackInExiv2AndPillow)
{
    std::vector<uint8_t> block;
    ASSERT_GT(BuildExifBlock(block, exif, picture, kExifSourceJpeg, 4), 0u);
    // The whole block must fit into one APP1 payload.
    ASSERT_LE(block.size(), kMaxMarkerPayload);
    CByteBlob profile(Bytes(ScratchFolder::ReadFile("/usr/share/color/icc/sRGB.icc")));
    std::vector<uint8_t> icc;
    // The system's sRGB profile, turned into JPEG APP2 chunks in `icc`.
    ASSERT_GT(CopyExifWithBlob(profile, kExifSourceJpeg, icc), 0u);
    const std::string out = scratch / "out.jpg";
    ScratchFolder::WriteFile(out, MakeJpeg(picture, block, icc));

    EXPECT_EQ(RunCommand({"exiftool", "-validate", "-warning", "-a", "-s", out}).output, "Validate                        : OK\n");

    std::map<std::string, std::string> exiv2;
    std::istringstream lines(RunCommand({"exiv2", "-q", "-Pkv", out}).output);
    // Each exiv2 line is a key, whitespace, then a value that keeps its inner spaces.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string key, value;
        fields >> key;
        std::getline(fields >> std::ws, value);
        exiv2[key] = value;
    }
    const std::pair<const char*, const char*> wanted[] = {
        {"Exif.Image.Make", "Pelora"}, {"Exif.Image.Model", "PV 1"}, {"Exif.Image.XResolution", "300/1"},
        {"Exif.Photo.ExposureTime", "1/250"}, {"Exif.Photo.ExposureBiasValue", "-1/3"},
        {"Exif.Photo.ISOSpeedRatings", "200"}, {"Exif.Photo.LightSource", "4"},
        {"Exif.Photo.PixelXDimension", "300"}, {"Exif.Photo.ExifVersion", "48 50 50 48"},
        {"Exif.Iop.InteroperabilityIndex", "R98"}, {"Exif.GPSInfo.GPSLatitude", "35/1 30/1 0/1"},
        {"Exif.Thumbnail.Compression", "6"}};
    // operator[] turns a missing key into an empty string, so a missing tag fails with its key
    // printed.
    for (const auto& [key, value] : wanted)
        EXPECT_EQ(exiv2[key], value) << key;

    // Pillow finds the thumbnail by slicing the raw data at IFD1's tag 513 offset for tag 514
    // bytes, after dropping 6 bytes of prefix. The offset therefore has to be relative to the TIFF
    // header.
    const std::string pillow = RunPythonOracle(
        "\nimport io, sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "e = im.getexif()\nprint('make', e[271])\nprint('date', e.get_ifd(0x8769)[36867])\n"
        "print('gps', e.get_ifd(0x8825)[1])\nfrom PIL import ExifTags\nt = e.get_ifd(ExifTags.IFD.IFD1)\nraw = im.info['exif'][6:]\n"
        "th = Image.open(io.BytesIO(raw[t[513]:t[513] + t[514]]))\nprint('thumb', th.size)\n"
        "print('icc', len(im.info['icc_profile']))\n",
        {out}).output;
    // A 300 x 200 source gives a 160 x 120 thumbnail, and the icc line is the length of the
    // profile Pillow rebuilt from the chunks.
    EXPECT_EQ(pillow, "make Pelora\ndate 2004:05:06 07:08:09\ngps N\nthumb (160, 120)\nicc 6922\n");
}

// The source is 3:2 and the thumbnail is 160 x 120. Scaling 3000 wide to 160 leaves 2000 * 160 /
// 3000 = 106.7 rows, of which 106 are kept, so 14 rows are split 7 above and 7 below.
TEST_F(ExifWriterTest, ThumbnailSitsBetweenWhiteBands)
{
    CImageBuffer wide;
    ASSERT_TRUE(wide.Create(kStorageHeap, SIZE{3000, 2000}, 14));
    wide.Fill(0);
    SIZE size{};
    const std::vector<uint8_t> jpeg = CreateExifThumbnail(wide, size);
    ASSERT_FALSE(jpeg.empty());
    EXPECT_EQ(size, (SIZE{160, 120}));
    const std::string path = scratch / "thumb.jpg";
    // Rows 3 and 116 fall in the white bands (0 to 6 and 113 to 119); rows 9 and 110 fall in the
    // black area (7 to 112).
    ScratchFolder::WriteFile(path, std::string(jpeg.begin(), jpeg.end()));
    // 160 x 106 of black, 7 white rows above and below.
    EXPECT_EQ(RunPythonOracle("\nimport sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('L')\n"
                              "print(im.size, im.getpixel((80, 3)) > 240, im.getpixel((80, 9)) < 15, "
                              "im.getpixel((80, 116)) > 240, im.getpixel((80, 110)) < 15)\n",
                              {path})
                  .output,
              "(160, 120) True True True True\n");
}

// The thumbnail has to follow every value of IFD1 that lives outside its entry.
TEST_F(ExifWriterTest, ThumbnailOffsetFollowsIfd1sWholeValueArea)
{
    CExifWriter writer(exif);
    // IFD1 entries with values outside the entry, which the old layout put after the thumbnail offset.
    CExifWriter::SetRational(writer.Insert(1, 1, 529, 5, 3), -1, 299, 1000);
    CExifWriter::SetRational(writer.Insert(1, 1, 532, 5, 6), -1, 255, 1);
    const std::vector<uint8_t> thumb{0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
    writer.PrepareForExport(static_cast<uint32_t>(thumb.size()), 300, 200, false, -1);
    const std::vector<uint8_t> block = writer.WriteExif(thumb, false);
    // The TIFF data starts 6 bytes into the block. IFD0 is read at offset 8, and its link gives
    // IFD1.
    const std::vector<uint8_t> tiff(block.begin() + 6, block.end());
    uint32_t ifd1 = 0;
    ReadIfd(tiff, 8, &ifd1);
    ASSERT_NE(ifd1, 0u);
    auto fields = ReadIfd(tiff, ifd1);
    ASSERT_TRUE(fields.count(513) && fields.count(514) && fields.count(529) && fields.count(532));
    EXPECT_EQ(fields[514].value, thumb.size());
    // The 513 offset points at the thumbnail bytes themselves, and the next check requires them to
    // end the data, so no IFD1 value lies past them.
    EXPECT_EQ(std::vector<uint8_t>(tiff.begin() + fields[513].value, tiff.begin() + fields[513].value + thumb.size()), thumb);
    EXPECT_EQ(fields[513].value + thumb.size(), tiff.size());
}

// The version is written back as listed in the cases: 0000 becomes 0210 and the others stay. The
// 0xA005 entry and the tag 1 lookup exist only for 0220 and 0230.
TEST_F(ExifWriterTest, InteroperabilityFollowsTheExifVersion)
{
    const struct {
        const char* version;
        const char* written;
        bool interop;
    } cases[] = {{"0210", "0210", false}, {"0220", "0220", true}, {"0000", "0210", false}, {"0230", "0230", true}};
    for (const auto& c : cases) {
        CExifWriter writer(exif);
        // The version bytes are overwritten in place through the 0x9000 entry before
        // PrepareForExport runs.
        std::memcpy(writer.Find(0x9000, 0, 2)->value.data(), c.version, 4);
        writer.PrepareForExport(0, 300, 200, false, -1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(writer.Find(0x9000, 0, 2)->value.data()), 4), c.written);
        EXPECT_EQ(writer.Find(0xA005, 0, 2) != nullptr, c.interop) << c.version;
        EXPECT_EQ(writer.Find(1, 0, 4) != nullptr, c.interop) << c.version;
    }
}

// A maker note rebuilt from its entries must count the bytes actually written, not the count of
// the stored 0x927C entry.
TEST_F(ExifWriterTest, RebuiltMakerNoteCountsItsRealLength)
{
    CExifWriter writer(exif);
    std::memcpy(writer.Insert(0, 5, 0x0000, 7, 4).value.data(), "KRS0", 4);
    CExifWriter::SetValue(writer.Insert(0, 5, 0x0001, 4, 2), -1, 0x01020304);
    std::memcpy(writer.Insert(0, 5, 0x0002, 2, 10).value.data(), "portrait", 8);
    writer.Insert(0, 5, 0x0081, 7, 5000); // the large preview stays behind
    writer.Insert(0, 2, 0x927C, 7, 9000); // the stored note, whose length no longer holds
    writer.PrepareForExport(0, 300, 200, false, -1);
    const std::vector<uint8_t> block = writer.WriteExif({}, false);
    const std::vector<uint8_t> tiff(block.begin() + 6, block.end());
    auto ifd0 = ReadIfd(tiff, 8);
    auto exifIfd = ReadIfd(tiff, ifd0[0x8769].value);
    // The count is 2 bytes of entry count, three 12-byte entries, a 4-byte link, 8 bytes for the
    // two longs and 10 for the text: 60 in all, the length Pillow reports below.
    const Field note = exifIfd[0x927C];
    EXPECT_EQ(note.count, 2 + 3 * 12 + 4 + 8 + 10u); // the two longs and the text lie behind the entries
    auto notes = ReadIfd(tiff, note.value);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].value, 0x3073726Bu); // "krs0"
    EXPECT_EQ(U32(tiff, notes[1].value), 0x01020304u); // little-endian like the rest
    EXPECT_EQ(U32(tiff, notes[1].value + 4), 0x01020304u);
    EXPECT_EQ(std::string(tiff.begin() + notes[2].value, tiff.begin() + notes[2].value + 8), "portrait");
    // The text's value area ends inside the counted length.
    EXPECT_LE(notes[2].value + 10, note.value + note.count);

    // Outside readers find the note where the entry says and as long as it says.
    const std::string out = scratch / "note.jpg";
    ScratchFolder::WriteFile(out, MakeJpeg(picture, block, {}));
    EXPECT_EQ(RunCommand({"exiftool", "-validate", "-warning", "-a", "-s", out}).output, "Validate                        : OK\n");
    // Pillow slices the note by the entry's count. Bytes 10 to 13 are the first entry's value
    // field: the 2-byte entry count plus 2 + 2 + 4 bytes of tag, type and count come first.
    EXPECT_EQ(RunPythonOracle("\nimport sys\nfrom PIL import Image\n"
                              "n = Image.open(sys.argv[1]).getexif().get_ifd(0x8769)[0x927C]\n"
                              "print(len(n), n[10:14])\n",
                              {out})
                  .output,
              "60 b'krs0'\n");
    // exiv2 only has to list the maker note key.
    EXPECT_NE(RunCommand({"exiv2", "-q", "-Pkv", "-K", "Exif.Photo.MakerNote", out}).output.find("Exif.Photo.MakerNote"), std::string::npos);
}

// Oversized content gives way so the block fits kMaxMarkerPayload. With a 1000-byte note,
// thumbnail and note both stay; at 63000 the thumbnail goes; at 70000 the note goes as well.
TEST_F(ExifWriterTest, JpegBlockFitsOneApp1Segment)
{
    std::vector<uint8_t> thumb(3000, 0x55);
    const struct {
        uint32_t makerNote;
        bool thumbnail;
        bool note;
    } cases[] = {{1000, true, true}, {63000, false, true}, {70000, false, false}};
    for (const auto& c : cases) {
        CExifWriter writer(exif);
        writer.Insert(0, 2, 0x927C, 7, c.makerNote);
        const std::vector<uint8_t> block = writer.BuildExport(thumb, 300, 200, false, -1);
        ASSERT_FALSE(block.empty()) << c.makerNote;
        EXPECT_LE(block.size(), kMaxMarkerPayload);
        const std::vector<uint8_t> tiff(block.begin() + 6, block.end());
        uint32_t next = 0;
        auto ifd0 = ReadIfd(tiff, 8, &next);
        // A non-zero IFD0 link means an IFD1, and with it a thumbnail, was written.
        EXPECT_EQ(next != 0, c.thumbnail) << c.makerNote;
        EXPECT_EQ(ReadIfd(tiff, ifd0[0x8769].value).count(0x927C) == 1, c.note) << c.makerNote;
    }
}

// EXIF taken from a TIFF file for a JPEG target must drop the source's layout tags, keep tag 271,
// and gain an IFD1.
TEST_F(ExifWriterTest, TiffSourceToJpegLosesItsStripTagsAndGainsAThumbnail)
{
    const std::string tiff = scratch / "source.tif";
    ASSERT_EQ(RunCommand({"convert", "-size", "64x48", "gradient:red-blue", "-depth", "8", "-compress", "none", tiff}).status, 0);
    ASSERT_EQ(RunCommand({"exiftool", "-q", "-overwrite_original", "-Make=Pelora", "-ExposureTime=1/30", tiff}).status, 0);
    std::vector<uint8_t> block;
    ASSERT_GT(MakeExifForFile(block, picture, tiff, kExifSourceJpeg, -1), 0u);
    const std::vector<uint8_t> data(block.begin() + 6, block.end());
    uint32_t ifd1 = 0;
    auto ifd0 = ReadIfd(data, 8, &ifd1);
    // None of the listed strip and layout tags of the TIFF source may reach the JPEG's IFD0.
    for (uint16_t tag : {256, 257, 258, 259, 262, 273, 277, 278, 279, 284})
        EXPECT_FALSE(ifd0.count(tag)) << tag;
    EXPECT_TRUE(ifd0.count(271));
    ASSERT_NE(ifd1, 0u);
    // IFD1's tag 259 must read 6, the value exiv2 showed for Thumbnail.Compression in the first
    // test.
    EXPECT_EQ(ReadIfd(data, ifd1)[259].value, 6u);

    const std::string out = scratch / "from-tiff.jpg";
    ScratchFolder::WriteFile(out, MakeJpeg(picture, block, {}));
    EXPECT_EQ(RunCommand({"exiftool", "-validate", "-warning", "-a", "-s", out}).output, "Validate                        : OK\n");
}

// For a TIFF target the block is a bare IFD at offset 0: ExposureTime is present, and the 0xA002
// and 0xA005 entries are absent.
TEST_F(ExifWriterTest, TiffBlockIsTheExifIfdAlone)
{
    std::vector<uint8_t> block;
    ASSERT_GT(BuildExifBlock(block, exif, picture, kExifSourceTiff, -1), 0u);
    auto fields = ReadIfd(block, 0);
    EXPECT_TRUE(fields.count(0x829A)); // ExposureTime
    EXPECT_FALSE(fields.count(0xA002));
    EXPECT_FALSE(fields.count(0xA005));
    // The rational's field is an offset. The numerator and denominator lie there as two longs, 1
    // and 250.
    EXPECT_EQ(U32(block, fields[0x829A].value), 1u);
    EXPECT_EQ(U32(block, fields[0x829A].value + 4), 250u);
}

// ICC data must split into headered APP2 chunks and join back exactly. A profile handed over with
// a header is re-chunked for JPEG and left bare for TIFF.
TEST_F(ExifWriterTest, IccBlocksForJpegAndTiffTargets)
{
    const std::vector<uint8_t> big = Bytes(ScratchFolder::ReadFile("/usr/share/color/icc/ghostscript/default_cmyk.icc"));
    ASSERT_GT(big.size(), kIccChunkDataMax);
    for (size_t n : {size_t(6922), size_t(65519), size_t(65520), big.size()}) {
        const std::vector<uint8_t> profile(big.begin(), big.begin() + n);
        const std::vector<uint8_t> chunks = MakeIccApp2Chunks(profile);
        // Ceiling division: a profile one byte longer than kIccChunkDataMax takes 2 chunks.
        const size_t count = (n + kIccChunkDataMax - 1) / kIccChunkDataMax;
        // Each chunk adds 14 bytes: the 12-byte ICC_PROFILE tag with its NUL, the 1-based chunk
        // number and the chunk count.
        ASSERT_EQ(chunks.size(), n + 14 * count) << n;
        for (size_t i = 0; i < count; ++i) {
            // Chunks sit at a stride of kMaxMarkerPayload, so every chunk but the last is full.
            EXPECT_EQ(std::memcmp(chunks.data() + i * kMaxMarkerPayload, "ICC_PROFILE\0", 12), 0);
            EXPECT_EQ(chunks[i * kMaxMarkerPayload + 12], i + 1);
            EXPECT_EQ(chunks[i * kMaxMarkerPayload + 13], count);
        }
        // BareIccProfile must give back exactly the bytes that were chunked.
        EXPECT_EQ(BareIccProfile(chunks), profile) << n;
    }
    // A profile handed over behind a single-chunk header, whatever its length: re-chunked for
    // JPEG, bare for TIFF, and no other APP2 data in front.
    std::vector<uint8_t> single{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    single.insert(single.end(), big.begin(), big.end());
    std::vector<uint8_t> jpegBlock, tiffBlock;
    CopyExifWithBlob(CByteBlob(single), kExifSourceJpeg, jpegBlock);
    CopyExifWithBlob(CByteBlob(single), kExifSourceTiff, tiffBlock);
    // The TIFF target gets the profile with the single-chunk header removed and nothing added.
    EXPECT_EQ(tiffBlock, big);
    EXPECT_EQ(jpegBlock, MakeIccApp2Chunks(big));

    const std::string out = scratch / "big-icc.jpg";
    ScratchFolder::WriteFile(out, MakeJpeg(picture, {}, jpegBlock));
    EXPECT_EQ(RunPythonOracle("\nimport sys\nfrom PIL import Image\n"
                              "print(len(Image.open(sys.argv[1]).info['icc_profile']))\n",
                              {out})
                  .output,
              std::to_string(big.size()) + "\n");
    // exiv2 must list an ICC_PROFILE segment in the file's structure.
    EXPECT_NE(RunCommand({"exiv2", "-q", "-pS", out}).output.find("ICC_PROFILE"), std::string::npos);
}

TEST_F(ExifWriterTest, BaseTagsBecomeTiffTagEntries)
{
    std::vector<uint8_t> rows;
    // Five tags of the source come back as fixed-size TiffTagEntry rows, in the order listed.
    ASSERT_EQ(CopyBaseTags(source, rows), 5u * sizeof(TiffTagEntry)); // 271, 272, 305, 282, 283
    std::vector<TiffTagEntry> entries(rows.size() / sizeof(TiffTagEntry));
    std::memcpy(entries.data(), rows.data(), rows.size());
    EXPECT_EQ(entries[0].tag, 271u);
    EXPECT_STREQ(reinterpret_cast<const char*>(entries[0].value), "Pelora");
    EXPECT_EQ(entries[2].tag, 305u);
    EXPECT_EQ(entries[3].tag, 282u);
    // The 282 value is read as three 32-bit words: 300, 1 and 1.
    const uint32_t* rational = reinterpret_cast<const uint32_t*>(entries[3].value);
    EXPECT_EQ(rational[0], 300u);
    EXPECT_EQ(rational[1], 1u);
    EXPECT_EQ(rational[2], 1u);

    // A 100-byte text must be cut when written as an entry: the text at offset 4 is 63 characters
    // and ends in a NUL.
    CIfdEntry longText(270, 2, 100, 0, 1, false);
    longText.Value().assign(100, 'x');
    std::vector<uint8_t> cut;
    AppendTiffTagEntry(longText, cut);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(cut.data() + 4)), 63u);
}

// TakeDateNumber takes the next run of digits from the front of the text, past any separator, and
// gives 0 once none is left. GetImageFileType goes by the extension, ignoring case and folder.
TEST(ExportBlocks, DateNumbersAndFileTypes)
{
    std::string text = " 2004:05:06 07:08:09 ";
    std::vector<int> numbers;
    for (int i = 0; i < 7; ++i)
        numbers.push_back(TakeDateNumber(text));
    EXPECT_EQ(numbers, (std::vector<int>{2004, 5, 6, 7, 8, 9, 0}));
    // A slash works as a separator just as colon and space do.
    text = "2004/05/06";
    EXPECT_EQ(TakeDateNumber(text), 2004);
    EXPECT_EQ(TakeDateNumber(text), 5);
    EXPECT_EQ(TakeDateNumber(text), 6);
    EXPECT_EQ(GetImageFileType("/a/b.tif"), kExifSourceTiff);
    EXPECT_EQ(GetImageFileType("b.JPE"), kExifSourceJpeg);
    EXPECT_EQ(GetImageFileType("b.zrw"), kExifSourceRaw);
    EXPECT_EQ(GetImageFileType("b.png"), kExifSourceNone);
}
