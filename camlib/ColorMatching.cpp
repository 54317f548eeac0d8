// The colour-matching entries: input, display and printer matching of an image in place,
// each opening unit 0 of VCMLDSC2, running the rows and closing it within the call.
#include "camlib/ColorMatching.h"

#include "colorlib/VCMLDSC2.h"

#include <bit>
#include <cstdlib>
#include <vector>

namespace develib {
namespace {

// Input, display and printer matching differ only in the MatchKind passed to RunColorMatching,
// which checks the image, optionally checks a file destination's device class and output space,
// then opens unit 0, runs every row through it and ends it. Unit 0 is the state shared across
// these steps: once OpenUnit succeeds, each later exit path ends the unit, either inside RunRows
// on failure or after it. Progress goes to the caller's callback as a count out of 100: 0 first,
// 10 to 99 across the rows, and 100 last. A callback answer of 1 cancels at any of these points.
constexpr uint32_t Signature(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// Cancelling needs a callback that answers exactly 1; no callback, or any other answer, continues.
bool Cancelled(DSCProgressProc progress, int done, intptr_t user)
{
    return progress && progress(done, 100, user) == 1;
}

// Applied only to the source id; destinations 27 and 28 are handled separately in
// RunColorMatching.
int RemapSource(int id) { return id == 27 ? 24 : id == 28 ? 17 : id; }

// Depth 0 means one byte per sample and depths 1 to 4 mean two; layout 2 has four samples per
// pixel. For example, width 100, layout 2, depth 1 needs a stride of at least 800. An empty image
// passes without a pixel pointer.
bool IsValidImage(const DSCImage* image)
{
    if (!image || image->depth > 4 || image->layout > 2)
        return false;
    if (image->width == 0 || image->height == 0)
        return true;
    const int bytesPerSample = image->depth == 0 ? 1 : 2;
    const int samples = image->layout == 2 ? 4 : 3;
    return image->pixels && image->stride >= image->width * samples * bytesPerSample;
}

// Opens the destination profile file, reads its class and closes it again.
int ReadDeviceClass(const char* path, uint32_t& deviceClass)
{
    int rc = VICCInit(path);
    if (rc == VCM_OK)
        rc = VICCDeviceClass(&deviceClass);
    // VICCEnd runs even when init or the class read failed, and an earlier error takes precedence
    // over its result.
    const int end = VICCEnd();
    if (rc != VCM_OK)
        return ProfileResult(rc);
    return ProfileResult(end);
}

// A transform from the source to the destination file, to see what its output side gives.
int ProbeOutputSpace(const DSCImage& image, const DSCProfilePair& pair, uint32_t& space)
{
    // Indexed by depth, so this relies on IsValidImage having limited depth to 0..4.
    static constexpr uint8_t kBits[5] = {8, 10, 12, 14, 16};
    VCMParams block{};
    // A memory source has no path to open here; only the output side is checked, so any
    // RGB input stands in for it.
    block.inputKind = pair.sourceId == 1 && !pair.sourcePath ? VCM_SPACE_SRGB : pair.sourceId;
    block.outputKind = 1;
    block.inputPath = pair.sourcePath;
    block.outputPath = pair.destinationPath;
    block.option = 2;
    block.bitsPerSample = kBits[image.depth];
    block.rawSamples = 1;
    block.width = image.width;
    block.extra1 = image.height;
    const int rc = VCMInit(&block);
    if (rc != VCM_OK)
        return ProfileResult(rc);
    // The space is read while the transform is open, before VCMEnd.
    space = VCMOutputDeviceColorSpace();
    return ProfileResult(VCMEnd());
}

int CheckDestination(MatchKind kind, const DSCImage& image, const DSCProfilePair& pair)
{
    if (!pair.destinationPath)
        return DSC_ERR_MATCHING;
    uint32_t deviceClass = 0;
    int rc = ReadDeviceClass(pair.destinationPath, deviceClass);
    if (rc != DSC_OK)
        return rc;
    switch (kind) {
    case MatchKind::Input:
        if (deviceClass != Signature("mntr") && deviceClass != Signature("spac"))
            return DSC_ERR_WRONG_CLASS;
        break;
    case MatchKind::Display:
        // Display returns here, so only input and printer destinations go on to the output-space
        // probe.
        return deviceClass == Signature("mntr") ? DSC_OK : DSC_ERR_WRONG_CLASS;
    case MatchKind::Printer:
        if (deviceClass != Signature("prtr"))
            return DSC_ERR_WRONG_CLASS;
        break;
    }
    uint32_t space = 0;
    rc = ProbeOutputSpace(image, pair, space);
    if (rc != DSC_OK)
        return rc;
    // Whatever class passed, the destination must produce RGB.
    return space == Signature("RGB ") ? DSC_OK : DSC_ERR_WRONG_CLASS;
}

// Source kind 1 is a file path, kind 2 is bytes in memory and kind 3 is a built-in id;
// destinations are either a file or an id.
int OpenUnit(const DSCProfilePair& pair)
{
    CMPProfileSource source{}, destination{};
    if (pair.sourceId == 1 && pair.sourcePath) {
        source.kind = 1;
        source.data = pair.sourcePath;
    } else if (pair.sourceId == 1) {
        source.kind = 2;
        source.value = int32_t(pair.sourceByteCount);
        source.data = pair.sourceBytes;
    } else {
        source.kind = 3;
        source.value = pair.sourceId;
    }
    if (pair.destinationId == 1) {
        destination.kind = 1;
        destination.data = pair.destinationPath;
    } else {
        destination.kind = 3;
        destination.value = pair.destinationId;
    }
    const uint16_t rc = CMPColorMatching_init16(0, 0, &source, &destination);
    if (rc != CMP_OK) {
        // The unit is ended even after a failed init, so it is never left half-open; on success
        // the caller must end it.
        CMPColorMatching_end16(0);
        return CmpResult(rc);
    }
    return DSC_OK;
}

// A row's R, G, B samples as 16-bit values: bytes go to the high byte, words as they are.
void Gather(const uint8_t* line, int w, int step, const int* offsets, bool bytes, uint16_t* row)
{
    // step counts samples, so it advances step bytes for byte data and 2*step bytes for words.
    // Example: byte 0x80 becomes 0x8000; the words are read little-endian.
    for (int x = 0; x < w; ++x, line += step * (bytes ? 1 : 2), row += 3) {
        for (int c = 0; c < 3; ++c) {
            const int s = offsets[c];
            row[c] = bytes ? uint16_t(line[s] << 8) : uint16_t(line[2 * s] | line[2 * s + 1] << 8);
        }
    }
}

// The results back into the same places: the high byte of each result for bytes.
void Scatter(const uint16_t* row, int w, int step, const int* offsets, bool bytes, uint8_t* line)
{
    for (int x = 0; x < w; ++x, line += step * (bytes ? 1 : 2), row += 3) {
        for (int c = 0; c < 3; ++c) {
            const int s = offsets[c];
            if (bytes) {
                // Only the high byte survives, so 0x80FF is written back as 0x80.
                line[s] = uint8_t(row[c] >> 8);
            } else {
                line[2 * s] = uint8_t(row[c]);
                line[2 * s + 1] = uint8_t(row[c] >> 8);
            }
        }
    }
}

// Runs every row through the open unit. On any failure the unit is closed here.
int RunRows(DSCImage& image, DSCProgressProc progress, intptr_t user)
{
    const int w = image.width, h = image.height;
    if (w == 0 || h == 0)
        return DSC_OK;
    std::vector<uint16_t> row;
    try {
        row.resize(size_t(w) * 3);
    } catch (const std::bad_alloc&) {
        CMPColorMatching_end16(0);
        return DSC_ERR_MEMORY;
    }
    // Layout 0 stores R,G,B; layout 1 stores B,G,R; layout 2 has four samples with R,G,B at 1, 2
    // and 3.
    static constexpr int kOffsets[3][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 3}};
    const int* offsets = kOffsets[image.layout];
    const int step = image.layout == 2 ? 4 : 3;
    const bool bytes = image.depth == 0;
    for (int i = 0; i < h; ++i) {
        uint8_t* line = image.pixels + size_t(i) * image.stride;
        // Little-endian R,G,B words are already the interface's row: match them where they are.
        static_assert(std::endian::native == std::endian::little);
        // Only 16-bit layout-0 rows on an even address are matched in place, skipping Gather and
        // Scatter.
        const bool direct = !bytes && image.layout == 0 && reinterpret_cast<uintptr_t>(line) % 2 == 0;
        uint16_t* buffer = direct ? reinterpret_cast<uint16_t*>(line) : row.data();
        if (!direct)
            Gather(line, w, step, offsets, bytes, row.data());
        const uint16_t rc = CMPColorMatching_exec16(0, buffer, buffer, w);
        if (rc != CMP_OK) {
            CMPColorMatching_end16(0);
            return CmpResult(rc);
        }
        if (!direct)
            Scatter(row.data(), w, step, offsets, bytes, line);
        // Checked every 100 rows and mapped into 10..99; for example, with h = 1000, row 500
        // reports 55.
        if (i % 100 == 0 && Cancelled(progress, i * 90 / h + 10, user)) {
            CMPColorMatching_end16(0);
            return DSC_ERR_CANCELLED;
        }
    }
    return DSC_OK;
}

} // namespace

// Codes other than 0 to 3 pass through unchanged.
int ProfileResult(int code)
{
    switch (code) {
    case 0: return DSC_OK;
    case 1:
    case 3: return DSC_ERR_STATE;
    case 2: return DSC_ERR_MEMORY;
    default: return code;
    }
}

// Unlike ProfileResult, any unlisted code becomes DSC_ERR_MATCHING.
int CmpResult(int code)
{
    switch (code) {
    case 0: return DSC_OK;
    case 1: return DSC_ERR_MEMORY;
    case 3:
    case 4: return DSC_ERR_PROFILE_USE;
    case 5: return DSC_ERR_PROFILE_REJECTED;
    default: return DSC_ERR_MATCHING;
    }
}

int RunColorMatching(MatchKind kind, DSCImage* image, DSCProfilePair pair,
                     DSCProgressProc progress, intptr_t user)
{
    if (Cancelled(progress, 0, user))
        return DSC_ERR_CANCELLED;
    if (!IsValidImage(image))
        return DSC_ERR_MATCHING;
    pair.sourceId = RemapSource(pair.sourceId);
    // These destinations leave the image untouched and only report completion.
    if (pair.destinationId == 27 || pair.destinationId == 28)
        return Cancelled(progress, 100, user) ? DSC_ERR_CANCELLED : DSC_OK;
    // Only file destinations are checked; id destinations go straight to opening.
    if (pair.destinationId == 1) {
        const int rc = CheckDestination(kind, *image, pair);
        if (rc != DSC_OK)
            return rc;
    }
    // A memory source needs both bytes and a nonzero count; this is checked after the destination.
    if (pair.sourceId == 1 && !pair.sourcePath && (!pair.sourceBytes || pair.sourceByteCount == 0))
        return DSC_ERR_MATCHING;
    int rc = OpenUnit(pair);
    if (rc != DSC_OK)
        return rc;
    rc = RunRows(*image, progress, user);
    if (rc != DSC_OK)
        return rc;
    // The unit is already ended here, so a final cancel only replaces the result.
    rc = CmpResult(CMPColorMatching_end16(0));
    if (Cancelled(progress, 100, user))
        return DSC_ERR_CANCELLED;
    return rc;
}

} // namespace develib

using develib::MatchKind;

// The leading int is ignored by all three entries.
DEVELIB2_API int DSCColorMatchingExec(int, DSCImage* image, DSCProfilePair pair,
                                      DSCProgressProc progress, intptr_t user)
{
    return develib::RunColorMatching(MatchKind::Input, image, pair, progress, user);
}

DEVELIB2_API int DSCDisplayColorMatchingExec(int, DSCImage* image, DSCProfilePair pair,
                                             DSCProgressProc progress, intptr_t user)
{
    return develib::RunColorMatching(MatchKind::Display, image, pair, progress, user);
}

DEVELIB2_API int DSCPrinterColorMatchingExec(int, DSCImage* image, DSCProfilePair pair,
                                             DSCProgressProc progress, intptr_t user)
{
    return develib::RunColorMatching(MatchKind::Printer, image, pair, progress, user);
}
