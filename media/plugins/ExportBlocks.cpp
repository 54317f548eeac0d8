/*
 * Builds the APP1 and APP2 payloads and TIFF tag records an exporter writes next to a picture.
 * Exif is read from the source file, chosen by TIFF detection or by extension, and rebuilt for the
 * target. For JPEG targets a 160 x 120 thumbnail is made by resampling the picture, centring it on
 * a 24-bit DIB and encoding that with the JPEG service. ICC profiles are stripped of any existing
 * chunk headers and, for JPEG, split again into numbered chunks. Every builder appends to a
 * caller's vector and returns the count it appended, with 0 meaning nothing was added. Date-time
 * text is split into six numbers.
 */
#include "media/plugins/ExportBlocks.h"

#include "media/exif/ByteBlob.h"
#include "media/image/Dib.h"
#include "media/image/DibConvert.h"
#include "media/exif/ExifTags.h"
#include "media/exif/ExifWriter.h"
#include "media/plugins/ExporterHost.h"
#include "media/image/ImageBuffer.h"
#include "media/jpeg/JpegService.h"
#include "media/plugins/PluginFolder.h"
#include "media/util/RectUtils.h"
#include "platform/archive/Exceptions.h"
#include "platform/system/GlobalMemory.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr char kIccSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr SIZE kThumbnailSize{160, 120};

bool StartsWithIccHeader(std::span<const uint8_t> b)
{
    // A match needs the whole chunk header to be present, not only the 12-byte signature.
    return b.size() >= kIccChunkHeaderSize && std::memcmp(b.data(), kIccSignature, sizeof kIccSignature) == 0;
}

void AppendLe32(std::vector<uint8_t>& out, uint32_t v)
{
    // Writes the value little-endian: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

int GetImageFileType(const std::string& path)
{
    // The TIFF check comes before the extension test and wins over it.
    if (CExporterHost::IsTiffFile(path))
        return kExifSourceTiff;
    // The extension is compared in upper case, so jpg and Jpe match as well.
    const std::string ext = UpperAscii(PathExtension(path));
    if (ext == "JPEG" || ext == "JPG" || ext == "JPE")
        return kExifSourceJpeg;
    if (ext == "ZRW")
        return kExifSourceRaw;
    return kExifSourceNone;
}

uint32_t MakeExifForFile(std::vector<uint8_t>& out, const CImageBuffer& picture, const std::string& sourcePath,
                         int targetType, int lightSource)
{
    // An unknown source type, or a file the reader fails on, gives 0 and leaves `out` untouched.
    const int sourceType = GetImageFileType(sourcePath);
    if (sourceType == kExifSourceNone)
        return 0;
    CExifData exif;
    if (exif.ReadFile(sourcePath, sourceType) != 0)
        return 0;
    return BuildExifBlock(out, exif, picture, targetType, lightSource);
}

uint32_t BuildExifBlock(std::vector<uint8_t>& out, const CExifData& source, const CImageBuffer& picture,
                        int targetType, int lightSource)
{
    // Nothing is built when the source has no entries or the target is neither JPEG nor TIFF.
    if (source.Entries().empty() || (targetType != kExifSourceJpeg && targetType != kExifSourceTiff))
        return 0;
    const CExifWriter writer(source);
    std::vector<uint8_t> block;
    if (targetType == kExifSourceJpeg) {
        SIZE size{};
        const std::vector<uint8_t> thumbnail = CreateExifThumbnail(picture, size);
        // A JPEG target needs a thumbnail, so a failed thumbnail drops the whole block and returns
        // 0.
        if (thumbnail.empty())
            return 0;
        block = writer.BuildExport(thumbnail, picture.GetWidth(), picture.GetHeight(), false, lightSource);
    } else {
        block = writer.BuildExport({}, picture.GetWidth(), picture.GetHeight(), true, lightSource);
    }
    // Appends, and returns only the size of this block, not the size of `out`.
    out.insert(out.end(), block.begin(), block.end());
    return static_cast<uint32_t>(block.size());
}

std::vector<uint8_t> CreateExifThumbnail(const CImageBuffer& picture, SIZE& size)
{
    if (!picture.IsValid())
        return {};
    try {
        // Fits the picture's proportions inside 160 x 120. The rectangle gives both the scaled
        // size and its offset in the thumbnail.
        const RECT fitted = StretchRectToFit(RECT{0, 0, kThumbnailSize.cx, kThumbnailSize.cy},
                                             RECT{0, 0, picture.GetWidth(), picture.GetHeight()}, 1);
        CImageBuffer small;
        // The scaled copy keeps the picture's type, orientation and palette, so Resample only has
        // to change its size.
        if (!small.Create(kStorageMapping, SIZE{fitted.Width(), fitted.Height()}, picture.GetImageType(),
                          picture.GetBottomUp(), nullptr, picture.GetPaletteData(), 96.0f, 96.0f, 100))
            return {};
        picture.Resample(small, kResampleAverage);
        CDib scaled;
        CDib thumb;
        // Whatever the picture's type, the thumbnail is 24-bit; GetPixel reads each scaled pixel
        // as a COLORREF.
        if (!CreateDibFromImage(small, scaled) || !thumb.Create(kThumbnailSize, 24))
            return {};
        // Centred between white bands.
        for (int y = 0; y < fitted.Height(); ++y) {
            uint8_t* row = thumb.GetRow(fitted.top + y);
            for (int x = 0; x < fitted.Width(); ++x) {
                const COLORREF c = scaled.GetPixel(x, y);
                uint8_t* p = row + 3 * (fitted.left + x);
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        }
        // `size` is set only on success. On any failure it keeps the caller's value.
        size = kThumbnailSize;
        return EncodeThumbnailJpeg(thumb);
    } catch (const CException&) {
        return {};
    }
}

std::vector<uint8_t> EncodeThumbnailJpeg(const CDib& dib)
{
    // Only 24-bit DIBs are encoded, since their bits are handed over as B, G, R rows.
    if (!dib.IsValid() || dib.GetBitCount() != 24)
        return {};
    HGLOBAL output = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
    if (!output)
        return {};
    std::vector<uint8_t> jpeg;
    try {
        DWORD bytes = 0;
        // The thumbnail is encoded at 72 x 72 density with no JFIF and no markers, because it is
        // embedded inside the Exif block.
        const int status = EncodeDibToJpegNoMarkers(dib.GetBits(), kImageTypeBgr24, 1, dib.GetSize().cx,
                                                    dib.GetSize().cy, 90, 72, 72, FALSE, nullptr, 0,
                                                    nullptr, 0, output, &bytes, nullptr);
        const auto* data = static_cast<const uint8_t*>(GlobalLock(output));
        // Bytes are copied only on success and only when the reported count fits in the block.
        if ((status & 0xFFFF) == 0 && data && bytes <= GlobalSize(output))
            jpeg.assign(data, data + bytes);
        GlobalUnlock(output);
    } catch (const CException&) {
        jpeg.clear();
    }
    // The block is freed on every path, including after an exception.
    GlobalFree(output);
    return jpeg;
}

std::vector<uint8_t> MakeIccApp2Chunks(std::span<const uint8_t> profile)
{
    // Rounds up: a profile of 2.5 times kIccChunkDataMax becomes 3 chunks, the last one half full.
    // An empty profile gives 0 chunks and an empty result.
    const size_t chunks = (profile.size() + kIccChunkDataMax - 1) / kIccChunkDataMax;
    // The chunk count must fit in one byte.
    if (chunks == 0 || chunks > 255)
        return {};
    std::vector<uint8_t> out;
    out.reserve(profile.size() + chunks * kIccChunkHeaderSize);
    for (size_t i = 0; i < chunks; ++i) {
        const size_t from = i * kIccChunkDataMax;
        const size_t n = std::min<size_t>(kIccChunkDataMax, profile.size() - from);
        out.insert(out.end(), kIccSignature, kIccSignature + sizeof kIccSignature);
        // Each chunk header is the signature, a 1-based sequence number and the total count.
        out.push_back(static_cast<uint8_t>(i + 1));
        out.push_back(static_cast<uint8_t>(chunks));
        out.insert(out.end(), profile.begin() + from, profile.begin() + from + n);
    }
    return out;
}

std::vector<uint8_t> BareIccProfile(std::span<const uint8_t> block)
{
    if (!StartsWithIccHeader(block))
        return std::vector<uint8_t>(block.begin(), block.end());
    // Byte 13 is the chunk count written by MakeIccApp2Chunks.
    if (block[13] <= 1) // a single chunk: everything after its header, however long
        return std::vector<uint8_t>(block.begin() + kIccChunkHeaderSize, block.end());
    std::vector<uint8_t> out;
    // Assumes every chunk except the last spans exactly kMaxMarkerPayload bytes, header included.
    // If a step does not land on a chunk header, the whole result is empty.
    for (size_t at = 0; at < block.size(); at += kMaxMarkerPayload) {
        const auto chunk = block.subspan(at, std::min<size_t>(kMaxMarkerPayload, block.size() - at));
        if (!StartsWithIccHeader(chunk))
            return {};
        out.insert(out.end(), chunk.begin() + kIccChunkHeaderSize, chunk.end());
    }
    return out;
}

uint32_t CopyExifWithBlob(const CByteBlob& profile, int targetType, std::vector<uint8_t>& out)
{
    if (!profile.IsSet())
        return 0;
    // Removes any chunk headers the stored profile already has, so a JPEG target does not get its
    // headers twice.
    const std::vector<uint8_t> bare = BareIccProfile(profile.GetData());
    const std::vector<uint8_t> block = targetType == kExifSourceJpeg ? MakeIccApp2Chunks(bare) : bare;
    out.insert(out.end(), block.begin(), block.end());
    return static_cast<uint32_t>(block.size());
}

void AppendTiffTagEntry(const CIfdEntry& entry, std::vector<uint8_t>& out)
{
    // Value-initialising the array zeroes it, so a string truncated to one byte less than the
    // array's size still ends in a zero.
    TiffTagEntry row{entry.GetTag(), {}};
    if (entry.GetTag() == exif::kTagXResolution || entry.GetTag() == exif::kTagYResolution) {
        uint32_t numerator = 0, denominator = 0;
        int32_t sign = 1;
        if (entry.GetType() == exif::kSRational) {
            const auto r = entry.GetSignedRational(0);
            // Stores magnitudes, and keeps a separate sign word that differs from 1 when exactly
            // one part is negative.
            sign = (r.numerator < 0) != (r.denominator < 0) ? 255 : 1;
            // Negating through 64 bits stays defined even for the most negative 32-bit value.
            numerator = static_cast<uint32_t>(r.numerator < 0 ? -int64_t(r.numerator) : r.numerator);
            denominator = static_cast<uint32_t>(r.denominator < 0 ? -int64_t(r.denominator) : r.denominator);
        } else if (entry.GetType() == exif::kRational) {
            const auto r = entry.GetRational(0);
            numerator = r.numerator;
            denominator = r.denominator;
        } else {
            // Any other type is read as a whole number: 300 becomes 300 / 1 with sign 1.
            numerator = entry.GetLong(0);
            denominator = 1;
        }
        std::memcpy(row.value, &numerator, 4);
        std::memcpy(row.value + 4, &denominator, 4);
        std::memcpy(row.value + 8, &sign, 4);
    } else {
        const std::string text = entry.GetString().substr(0, sizeof row.value - 1);
        std::memcpy(row.value, text.data(), text.size());
    }
    // Each record is the tag as 4 little-endian bytes followed by the value array copied as it is.
    AppendLe32(out, row.tag);
    out.insert(out.end(), row.value, row.value + sizeof row.value);
}

uint32_t CopyBaseTags(const CExifData& source, std::vector<uint8_t>& out)
{
    const size_t before = out.size();
    for (uint16_t tag : {uint16_t(270), uint16_t(271), uint16_t(272), uint16_t(305), uint16_t(306),
                         uint16_t(282), uint16_t(283)}) {
        // A tag the source lacks is skipped. The count returned is how much `out` grew.
        if (const CIfdEntry* entry = source.FindEntry(tag, 0, 0))
            AppendTiffTagEntry(*entry, out);
    }
    return static_cast<uint32_t>(out.size() - before);
}

uint32_t CopyBaseTags(const std::string& sourcePath, std::vector<uint8_t>& out)
{
    const int type = GetImageFileType(sourcePath);
    CExifData exif;
    // An unknown type or an unreadable file gives 0.
    if (type == kExifSourceNone || exif.ReadFile(sourcePath, type) != 0)
        return 0;
    return CopyBaseTags(exif, out);
}

int TakeDateNumber(std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return 0;
    }
    // Trims spaces at both ends, so " 12:34 " becomes "12:34".
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // The number ends at the first ':', '/' or space. In "12:34" it ends at 2, giving 12 and
    // leaving "34".
    const size_t end = std::min(text.find_first_of(":/ "), text.size());
    int value = 0;
    const char* p = text.data();
    if (end > 0 && (*p == '-' || *p == '+'))
        ++p;
    // If no digits follow, `value` stays 0.
    std::from_chars(p, text.data() + end, value);
    if (text[0] == '-')
        value = -value;
    // Removes the number and its separator. At the end of the text the text is cleared.
    text.erase(0, std::min(end + 1, text.size()));
    return value;
}

void GetExifDateTime(const CIfdEntry& entry, int16_t out[6])
{
    std::string text = entry.GetString();
    // Fields missing from the text come out as 0, because the emptied text yields 0.
    for (int i = 0; i < 6; ++i)
        out[i] = static_cast<int16_t>(TakeDateNumber(text));
}
