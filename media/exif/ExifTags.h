// EXIF/TIFF tag numbers, value types and the block tags of ZRW camera raw files, shared by
// the EXIF reader and writer (media) and the camera library (camlib), so both agree on
// every number.
#pragma once

#include <cstdint>

namespace exif {

// TIFF value types.
enum TiffType : uint16_t {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSByte = 6,
    kUndefined = 7,
    kSShort = 8,
    kSLong = 9,
    kSRational = 10,
    kFloat = 11,
    kDouble = 12,
};

// Bytes per element of a type; 0 for a type that is not one of the twelve.
constexpr uint32_t TypeSize(uint16_t type)
{
    switch (type) {
    case kByte: case kAscii: case kSByte: case kUndefined: return 1;
    case kShort: case kSShort: return 2;
    case kLong: case kSLong: case kFloat: return 4;
    case kRational: case kSRational: case kDouble: return 8;
    default: return 0;
    }
}

// Where an entry was read (CIfdEntry kind).
enum IfdKind : int16_t {
    kKindMain = 1,
    kKindExif = 2,
    kKindGps = 3,
    kKindInterop = 4,
    kKindMakerNote = 5,
};

// Tags of IFD0/IFD1.
constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageLength = 257;
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagPhotometric = 262;
constexpr uint16_t kTagImageDescription = 270;
constexpr uint16_t kTagMake = 271;
constexpr uint16_t kTagModel = 272;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagSamplesPerPixel = 277;
constexpr uint16_t kTagRowsPerStrip = 278;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagYResolution = 283;
constexpr uint16_t kTagPlanarConfiguration = 284;
constexpr uint16_t kTagResolutionUnit = 296;
constexpr uint16_t kTagSoftware = 305;
constexpr uint16_t kTagDateTime = 306;
constexpr uint16_t kTagJpegIfOffset = 513;
constexpr uint16_t kTagJpegIfByteCount = 514;
constexpr uint16_t kTagYCbCrSubSampling = 530;
constexpr uint16_t kTagYCbCrPositioning = 531;
constexpr uint16_t kTagIptc = 0x83BB;
constexpr uint16_t kTagPhotoshop = 0x8649;
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagInterColorProfile = 0x8773;
constexpr uint16_t kTagGpsIfd = 0x8825;
constexpr uint16_t kTagPrintIm = 0xC4A5;

// Tags of the Exif IFD.
constexpr uint16_t kTagExposureTime = 0x829A;
constexpr uint16_t kTagFNumber = 0x829D;
constexpr uint16_t kTagExifVersion = 0x9000;
constexpr uint16_t kTagDateTimeOriginal = 0x9003;
constexpr uint16_t kTagDateTimeDigitized = 0x9004;
constexpr uint16_t kTagComponentsConfiguration = 0x9101;
constexpr uint16_t kTagCompressedBitsPerPixel = 0x9102;
constexpr uint16_t kTagMakerNote = 0x927C;
constexpr uint16_t kTagUserComment = 0x9286;
constexpr uint16_t kTagFlashpixVersion = 0xA000;
constexpr uint16_t kTagColorSpace = 0xA001;
constexpr uint16_t kTagPixelXDimension = 0xA002;
constexpr uint16_t kTagPixelYDimension = 0xA003;
constexpr uint16_t kTagInteropIfd = 0xA005;

// Tags of the Interoperability IFD.
constexpr uint16_t kTagInteropIndex = 1;
constexpr uint16_t kTagInteropVersion = 2;

// Maker note of our cameras: its first entry's value starts with this version text.
constexpr char kMakerNoteVersion[] = "KRS0";
constexpr char kMakerNoteVersionLower[] = "krs0";
// Maker-note entries that hold a JPEG preview whose first byte is stored as another value.
constexpr uint16_t kTagMakerNoteVersion = 0x0000;
constexpr uint16_t kTagMakerNoteJpeg = 0x0080;
constexpr uint16_t kTagMakerNoteJpegAlt = 0x0081;

// UserComment character-code prefixes (8 bytes each).
constexpr char kUserCommentUnicode[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', '\0'};

// ZRW raw files: a chain of blocks (big-endian u32 tag, u32 data length, data). The first
// block, ZRM, encloses the header blocks; TTW holds a TIFF structure.
constexpr uint32_t MakeBlockTag(char a, char b, char c)
{
    return (uint32_t(uint8_t(a)) << 16) | (uint32_t(uint8_t(b)) << 8) | uint32_t(uint8_t(c));
}
constexpr uint32_t kZrwTagZRM = MakeBlockTag('Z', 'R', 'M'); // 0x005A524D
constexpr uint32_t kZrwTagPRD = MakeBlockTag('P', 'R', 'D');
constexpr uint32_t kZrwTagTTW = MakeBlockTag('T', 'T', 'W'); // 0x00545457
constexpr uint32_t kZrwTagWBG = MakeBlockTag('W', 'B', 'G');
constexpr uint32_t kZrwTagRIF = MakeBlockTag('R', 'I', 'F');
static_assert(kZrwTagZRM == 0x005A524D && kZrwTagTTW == 0x00545457);

} // namespace exif
