// The blocks an export hands to the exporter plug-in besides the pixels: the EXIF block (with
// its 160 x 120 JPEG thumbnail for JPEG targets), the ICC profile block and the extra TIFF
// tags of the source's base entries; and the helpers they are made with.
#pragma once

#include "media/exif/ExifData.h"
#include "plugins/ImagePlugin.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CImageBuffer;
class CByteBlob;
class CDib;
class QWidget;

// One picture's export as the exporter job runs it: the target, the blocks and how its
// progress is shown.
struct ExportRequest {
    std::string pattern;        // the exporters' search pattern
    std::string target;         // the file the exporter writes
    std::vector<uint8_t> exif;  // empty: none (and then the JPEG exporter writes JFIF)
    std::vector<uint8_t> icc;
    std::vector<uint8_t> tags;
    int index = 1;              // "index/count" in the progress message
    int count = 1;
    bool showBar = true;
    UINT messageId = 0;         // a fixed progress message instead (0: none)
};
// Runs the export job under a progress window the windows layer provides and reports a failure
// itself; true when the target was not written completely (failed or cancelled).
using ExportRunner = bool (*)(QWidget* owner, CImageBuffer& picture, ExportRequest request);

// 1 TIFF (tested first), 0 JPEG ("JPEG", "JPG", "JPE"), 2 ZRW, 3 anything else: the source
// mode of CExifData and the target type of the blocks below.
int GetImageFileType(const std::string& path);

// The EXIF block for a picture exported from `sourcePath` to a target of `targetType`,
// appended to `out`; returns its length (0: no block, the export goes on without one).
uint32_t MakeExifForFile(std::vector<uint8_t>& out, const CImageBuffer& picture,
                         const std::string& sourcePath, int targetType, int lightSource);
// The same from EXIF data already read: JPEG targets get the APP1 form with a thumbnail made
// from the picture (no thumbnail, no block); TIFF targets the bare Exif IFD; others nothing.
uint32_t BuildExifBlock(std::vector<uint8_t>& out, const CExifData& source, const CImageBuffer& picture,
                        int targetType, int lightSource);

// The picture fitted into a white 160 x 120 JPEG (quality 90, 72 dpi, no JFIF header).
std::vector<uint8_t> CreateExifThumbnail(const CImageBuffer& picture, SIZE& size);
std::vector<uint8_t> EncodeThumbnailJpeg(const CDib& dib);

// The profile as standard "ICC_PROFILE" APP2 payloads: every chunk but the last exactly
// kMaxMarkerPayload bytes. Empty for an empty profile or one needing more than 255 chunks.
std::vector<uint8_t> MakeIccApp2Chunks(std::span<const uint8_t> profile);
// The bare profile of a profile block: the block itself, or the profile inside one or more
// "ICC_PROFILE" chunk payloads (a single-chunk header over a profile of any length included).
std::vector<uint8_t> BareIccProfile(std::span<const uint8_t> block);
// The profile block for a target, appended to `out`: ICC chunks alone for a JPEG target (type
// 0), the bare profile for the others. Returns the bytes appended.
uint32_t CopyExifWithBlob(const CByteBlob& profile, int targetType, std::vector<uint8_t>& out);

// One TiffTagEntry per base tag the source has (270, 271, 272, 305, 306, 282, 283, in that
// order; first entry with the tag in chain 0), appended to `out`. Returns the bytes appended.
uint32_t CopyBaseTags(const CExifData& source, std::vector<uint8_t>& out);
uint32_t CopyBaseTags(const std::string& sourcePath, std::vector<uint8_t>& out);
void AppendTiffTagEntry(const CIfdEntry& entry, std::vector<uint8_t>& out);

// The next number of a date text ("2004:05:06 07:08:09", "2004/05/06"): the text is trimmed,
// its leading run up to ':', '/' or a blank converted and removed with one separator. 0 when
// empty.
int TakeDateNumber(std::string& text);
// Year, month, day, hour, minute and second of a date entry's text (zeros where missing).
void GetExifDateTime(const CIfdEntry& entry, int16_t out[6]);
