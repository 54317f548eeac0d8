// The preview and full development of the open raw context, and the white-balance helpers.
#include "camlib/ColorMatching.h"
#include "camlib/PlaneFile.h"
#include "platform/system/CheckedRead.h"
#include "camlib/RawPlanes.h"
#include "camlib/WhiteBalance.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

using namespace develib;

namespace {

// Produces one byte per sample through To8, in the plane's interleaved order, which is the form
// ScalePlaneToImage reads.
std::vector<uint8_t> To8BitPlane(const RgbPlane& plane)
{
    std::vector<uint8_t> out(plane.samples.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = To8(plane.samples[i]);
    return out;
}

void ScaleInto(const std::vector<uint8_t>& rgb, int width, int height, DSCImage* out)
{
    if (!out)
        return;
    // A null output is skipped, which lets DSCZRWImagingExec pass its optional outputs straight
    // through. Depth 0 marks the result as 8-bit samples.
    out->depth = 0;
    ScalePlaneToImage(rgb.data(), width, height, out->pixels, out->width, out->height,
                      int(out->layout), out->stride);
}

// These are the rows read beyond the four border rows on each side of a strip, clipped at the
// plane's edges.
constexpr int kExtraHalo = 2;

// The file's as-shot gains by colour (the two greens averaged).
Gains AsShotGains(const RawContext& ctx)
{
    // Default settings have whiteBalanceChoice 0, so WhiteBalanceGains takes the as-shot branch.
    DSCDevelopSettings asShot{};
    int gains[4];
    WhiteBalanceGains(ctx, asShot, gains);
    double sum[3] = {0, 0, 0};
    int count[3] = {0, 0, 0};
    // The four gains belong to the four cells of the 2 x 2 pattern, and each colour's gains are
    // averaged over the cells it occupies.
    for (int i = 0; i < 4; ++i) {
        const int colour = BayerColour(int(ctx.header.bayer), i & 1, i >> 1);
        sum[colour] += gains[i];
        ++count[colour];
    }
    Gains g;
    g.red = sum[0] / count[0];
    g.green = sum[1] / count[1];
    g.blue = sum[2] / count[2];
    return g;
}

bool Report(DSCProgressProc progress, int done, intptr_t user)
{
    // A true result means cancel. Only a callback that returns 1 cancels, and with no callback the
    // work never stops. The total passed is always 100.
    return progress && progress(done, 100, user) == 1;
}

// Full-development output files, removed unless the development completes.
struct DevelopedFiles {
    std::string path8, path16;
    int fd8 = -1, fd16 = -1;
    bool keep = false;
    // Any return before keep is set closes and deletes both files, so a failed or cancelled
    // development leaves no output behind.
    ~DevelopedFiles()
    {
        Close();
        if (!keep) {
            if (!path8.empty())
                ::unlink(path8.c_str());
            if (!path16.empty())
                ::unlink(path16.c_str());
        }
    }
    bool Close()
    {
        bool ok = true;
        // Every open descriptor is closed even after an earlier failure, because the close comes
        // before && ok. Both are then marked closed so the destructor does not close them again. A
        // false result reports a close error, which can carry a delayed write failure.
        if (fd8 >= 0)
            ok = ::close(fd8) == 0 && ok;
        if (fd16 >= 0)
            ok = ::close(fd16) == 0 && ok;
        fd8 = fd16 = -1;
        return ok;
    }
};

void DescribePlane(DSCImage* image, const std::string& path, int width, int height, bool sixteen)
{
    if (!image)
        return;
    *image = DSCImage{};
    // The image was cleared first, so pixels stays null and the plane is known only by tempPath.
    // 16-bit rows are width * 6 bytes and 8-bit rows width * 3, with the stride capped at 0xFFFF.
    image->depth = sixteen ? 4 : 0;
    image->byteOrder = 0x4949;
    image->width = uint16_t(width);
    image->height = uint16_t(height);
    image->layout = 0;
    image->stride = uint16_t(std::min(width * (sixteen ? 6 : 3), 0xFFFF));
    CopyText(image->tempPath, sizeof(image->tempPath), path);
}

// Develops one strip and appends its inner rows to the two files.
int DevelopStrip(const RawContext& ctx, const BayerPlane& plane, const DSCDevelopSettings& s,
                 const DevelopParams& params, int firstRow, int rows, bool match,
                 DevelopedFiles& files)
{
    // Beyond the four rows each side that the kept rows need, two more where the image has
    // them: the demosaic's green and the filters together reach five rows, and rows
    // repeated at a strip edge would show as seams.
    const int start = std::max(0, firstRow - kExtraHalo);
    // For example, output rows 100 to 219 (firstRow 100, rows 120) give start = 98 and end =
    // min(height, 230), so plane rows 98 to 229 are read.
    const int end = std::min(plane.height, firstRow + rows + 8 + kExtraHalo);
    std::vector<uint16_t> bayer;
    if (!ReadBayerRows(plane, start, end - start, bayer))
        return DSC_ERR_STATE;
    int gains[4];
    WhiteBalanceGains(ctx, s, gains);
    int pattern = int(ctx.header.bayer);
    // Swapping the two pairs of gains exchanges the cell's two rows, so the gains and the changed
    // pattern index both describe a cell that starts on the strip's first row.
    if (start & 1) {  // the strip's first row is an odd row of the cell
        pattern ^= 2;
        std::swap(gains[0], gains[2]);
        std::swap(gains[1], gains[3]);
    }
    ApplyWhiteBalance(bayer, plane.width, end - start, gains);
    RgbPlane rgb = Demosaic(bayer.data(), plane.width, end - start, pattern);
    bayer = {};
    rgb = RunToneAndFilters(std::move(rgb), params);

    // Developed row d is plane row d + 4, demosaiced row d + 4 - start - 2.
    const int firstKept = firstRow + 2 - start;
    // firstKept is 2 for a strip starting at plane row 0 and 4 for any strip with a full two-row
    // halo. Columns likewise start at 2, and each output row holds width - 8 pixels of three
    // samples.
    const int outWidth = plane.width - 8;
    std::vector<uint16_t> strip16(size_t(outWidth) * rows * 3);
    for (int y = 0; y < rows; ++y) {
        const uint16_t* src = rgb.samples.data() + (size_t(y + firstKept) * rgb.width + 2) * 3;
        uint16_t* dst = strip16.data() + size_t(y) * outWidth * 3;
        for (int i = 0; i < outWidth * 3; ++i)
            dst[i] = To16(src[i]);
    }
    rgb = RgbPlane{};
    if (match) {
        // The record's stride is 16-bit: wide strips are matched row by row.
        const size_t rowBytes = size_t(outWidth) * 6;
        // A row of more than 65535 bytes (outWidth above 10922) cannot be described by one stride,
        // so such strips are matched a row at a time. Otherwise the whole strip goes in one call.
        const int perCall = rowBytes <= 0xFFFF ? rows : 1;
        for (int y = 0; y < rows; y += perCall) {
            DSCImage image{};
            // Matching works in place on strip16 through the record's pixel pointer.
            image.pixels = reinterpret_cast<uint8_t*>(strip16.data() + size_t(y) * outWidth * 3);
            image.depth = 4;
            image.byteOrder = 0x4949;
            image.width = uint16_t(outWidth);
            image.height = uint16_t(perCall);
            image.stride = uint16_t(std::min<size_t>(rowBytes, 0xFFFF));
            const int rc = RunColorMatching(MatchKind::Input, &image, ctx.pair, nullptr, 0);
            if (rc != DSC_OK)
                return rc;
        }
    }
    std::vector<uint8_t> bytes16(strip16.size() * 2), bytes8(strip16.size());
    for (size_t i = 0; i < strip16.size(); ++i) {
        checked::PutU16LE(bytes16.data() + 2 * i, strip16[i]);
        // (v * 2 + 257) / 514 rounds v / 257 to the nearest integer, mapping 0..65535 onto 0..255.
        // For example, 128 gives 0, 129 gives 1 and 65535 gives 255.
        bytes8[i] = uint8_t(std::min(255u, (unsigned(strip16[i]) * 2 + 257) / 514));
    }
    // Each strip is appended to both files in order, so after the last strip each file holds all
    // rows top to bottom. Any failed write is reported as lack of space.
    if (!WriteAll(files.fd16, bytes16.data(), bytes16.size()) ||
        !WriteAll(files.fd8, bytes8.data(), bytes8.size()))
        return DSC_ERR_NO_SPACE;
    return DSC_OK;
}

} // namespace

DEVELIB2_API int DSCZRWPreviewExec(DSCImage* out, DSCDevelopSettings settings)
{
    RawContext& ctx = Context();
    if (!ctx.open)
        return DSC_ERR_STATE;
    if (!IsWritableOutput(out))
        return DSC_ERR_MATCHING;
    BayerPlane plane;
    std::vector<uint16_t> bayer;
    // Works on the quarter-size plane written by DSCZRWInit. Its reduction kept the Bayer pattern,
    // so the header's pattern still applies.
    if (!OpenBayerPlane(ctx.tempFolder, kReducedPlaneFile, kReducedPlaneRecord, plane) ||
        !ReadBayerRows(plane, 0, plane.height, bayer))
        return DSC_ERR_STATE;
    int gains[4];
    WhiteBalanceGains(ctx, settings, gains);
    ApplyWhiteBalance(bayer, plane.width, plane.height, gains);
    RgbPlane rgb = Demosaic(bayer.data(), plane.width, plane.height, int(ctx.header.bayer));
    bayer = {};

    KeptPreview& kept = ctx.preview;
    // The preview kept for DSCZRWGetPixelFromPreview is replaced on every call. It holds the image
    // after white balance and demosaic but before tone and filters, scaled to the caller's
    // geometry, so picked colours are not shaped by the tone curve. A zero-sized output leaves it
    // empty.
    kept = KeptPreview{};
    if (out->width && out->height) {
        kept.width = out->width;
        kept.height = out->height;
        kept.layout = int(out->layout);
        kept.stride = out->stride;
        kept.bytes.assign(size_t(kept.stride) * kept.height, 0);
        const std::vector<uint8_t> balanced = To8BitPlane(rgb);
        ScalePlaneToImage(balanced.data(), rgb.width, rgb.height, kept.bytes.data(), kept.width,
                          kept.height, kept.layout, kept.stride);
    }

    // Passing true halves the sharpness for the reduced image.
    const DevelopParams params = BuildDevelopParams(ctx, settings, true);
    rgb = RunToneAndFilters(std::move(rgb), params);
    ScaleInto(To8BitPlane(rgb), rgb.width, rgb.height, out);
    // Zero-sized outputs pass IsWritableOutput but receive no pixels, so matching is skipped for
    // them.
    if (ctx.matching && out->width && out->height)
        return RunColorMatching(MatchKind::Input, out, ctx.pair, nullptr, 0);
    return DSC_OK;
}

DEVELIB2_API int DSCZRWImagingExec(DSCImage* outA, DSCImage* outB, DSCImage* plane8,
                                   DSCImage* plane16, DSCDevelopSettings settings,
                                   DSCProgressProc progress, intptr_t user)
{
    // Progress 0 is reported before any check, so a callback can cancel even when no context is
    // open.
    if (Report(progress, 0, user))
        return DSC_ERR_CANCELLED;
    RawContext& ctx = Context();
    if (!ctx.open)
        return DSC_ERR_STATE;
    if ((outA && !IsWritableOutput(outA)) || (outB && !IsWritableOutput(outB)))
        return DSC_ERR_MATCHING;
    BayerPlane plane;
    if (!OpenBayerPlane(ctx.tempFolder, kFullPlaneFile, kFullPlaneRecord, plane) ||
        plane.width < 9 || plane.height < 9)
        return DSC_ERR_STATE;
    if (Report(progress, 3, user))
        return DSC_ERR_CANCELLED;

    const int rows = plane.height - 8, width = plane.width - 8;
    const std::vector<int> strips = StripHeights(rows);
    const DevelopParams params = BuildDevelopParams(ctx, settings, false);
    // Matching is skipped when setting2 and setting3 are both 127.
    const bool match = ctx.matching && !(settings.setting2 == 127 && settings.setting3 == 127);

    DevelopedFiles files;
    // The counter gives each call in the process its own pair of file names; both files are opened
    // with mode 0600 and truncated.
    const std::string counter = std::to_string(NextDevelopCounter());
    files.path8 = ctx.tempFolder + "fulrgb8_tmp" + counter + ".tmp";
    files.path16 = ctx.tempFolder + "fulrgb16_tmp" + counter + ".tmp";
    files.fd8 = ::open(files.path8.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    files.fd16 = ::open(files.path16.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Returning here lets the DevelopedFiles destructor close and remove whichever file did open.
    if (files.fd8 < 0 || files.fd16 < 0)
        return DSC_ERR_OPEN;

    int firstRow = 0;
    for (size_t i = 0; i < strips.size(); ++i) {
        const int rc = DevelopStrip(ctx, plane, settings, params, firstRow, strips[i], match, files);
        if (rc != DSC_OK)
            return rc;
        firstRow += strips[i];
        // Progress runs from 10 after the first strip to 95 after the last. With 25 strips, strip
        // 12 reports 12 * 85 / 24 + 10 = 52. A single strip reports 95.
        const int done = strips.size() > 1 ? int(i * 85 / (strips.size() - 1)) + 10 : 95;
        if (Report(progress, done, user))
            return DSC_ERR_CANCELLED;
    }
    if (!files.Close())
        return DSC_ERR_NO_SPACE;
    DescribePlane(plane8, files.path8, width, rows, false);
    DescribePlane(plane16, files.path16, width, rows, true);
    if (Report(progress, 95, user))
        return DSC_ERR_CANCELLED;

    // The 8-bit file is read back with its exact expected size as the limit, and anything shorter
    // is refused before scaling into each output that was given.
    const auto rgb = ReadWholeFile(files.path8, uint64_t(width) * rows * 3);
    if (!rgb || rgb->size() != size_t(width) * rows * 3)
        return DSC_ERR_STATE;
    ScaleInto(*rgb, width, rows, outA);
    ScaleInto(*rgb, width, rows, outB);
    if (Report(progress, 98, user))
        return DSC_ERR_CANCELLED;
    // keep is set before the final report, so the files stay even if the callback cancels at 100.
    files.keep = true;
    if (Report(progress, 100, user))
        return DSC_ERR_CANCELLED;
    return DSC_OK;
}

DEVELIB2_API int DSCGetWBValue(int preset, int* temperature, int* tint)
{
    const RawContext& ctx = Context();
    // Preset 0 is the file's as-shot balance; presets 1 to presetCount pick presets[preset - 1]
    // from the model's tables.
    if (!ctx.open || !temperature || !tint || preset < 0 || preset > ctx.tables->presetCount)
        return DSC_ERR_STATE;
    Gains g;
    if (preset == 0) {
        g = AsShotGains(ctx);
    } else {
        const PresetLight& light = ctx.tables->presets[preset - 1];
        g = GainsForTemperature(ctx.tables->wb, light.temperature, light.tint);
    }
    TemperatureForGains(ctx.tables->wb, g, *temperature, *tint);
    return DSC_OK;
}

DEVELIB2_API int DSCSetCustomWBValue(int r, int g, int b, int* temperature, int* tint)
{
    const RawContext& ctx = Context();
    if (!ctx.open || !temperature || !tint)
        return DSC_ERR_STATE;
    r = std::max(r, 0), g = std::max(g, 0), b = std::max(b, 0);
    // The weights are 76, 150 and 30 over 256, summing to 1. For example, r = 100, g = 150, b =
    // 200 gives y = 141.
    const int y = static_cast<int>(0.296875 * r + 0.5859375 * g + 0.1171875 * b);
    if (y <= 0)
        return DSC_ERR_STATE;  // a black sample says nothing about the light
    Gains gains = AsShotGains(ctx);
    // Each as-shot gain is scaled by y over its own channel so the picked colour would come out
    // grey. In the example, red is scaled by 1.41, green by 0.94 and blue by 0.705. A zero channel
    // is divided as 1.
    gains.red *= double(y) / std::max(r, 1);
    gains.green *= double(y) / std::max(g, 1);
    gains.blue *= double(y) / std::max(b, 1);
    TemperatureForGains(ctx.tables->wb, gains, *temperature, *tint);
    return DSC_OK;
}

DEVELIB2_API int DSCZRWGetPixelFromPreview(int x, int y, int* r, int* g, int* b)
{
    const KeptPreview& kept = Context().preview;
    if (kept.bytes.empty() || x < 0 || y < 0 || x >= kept.width || y >= kept.height)
        return DSC_ERR_OUTSIDE;
    // Only the kept preview is used, not the open flag; the preview is emptied when the context
    // resets. Layout 2 holds four bytes per pixel with a leading zero byte, skipped by the + 1.
    // Layout 1 stores blue first, so red and blue swap.
    const size_t offset = size_t(y) * kept.stride + (kept.layout == 2 ? size_t(x) * 4 + 1 : size_t(x) * 3);
    const uint8_t* p = kept.bytes.data() + offset;
    const bool swapped = kept.layout == 1;
    // Any null output is simply not written.
    if (r)
        *r = swapped ? p[2] : p[0];
    if (g)
        *g = p[1];
    if (b)
        *b = swapped ? p[0] : p[2];
    return DSC_OK;
}
