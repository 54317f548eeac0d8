/*
 * Reads back the temporary Bayer planes and turns development settings into the values the
 * development steps use. OpenBayerPlane must succeed before ReadBayerRows, which reads any run of
 * rows and normalises every sample to 12 bits by the plane's depth. WhiteBalanceGains and
 * BuildDevelopParams derive per-cell gains and the tone, filter and matrix parameters from the raw
 * context and settings. StripHeights splits a development into strips, and IsWritableOutput and
 * ScalePlaneToImage check and fill a caller's 8-bit output image.
 */
#include "camlib/RawPlanes.h"

#include "camlib/PlaneFile.h"
#include "camlib/WhiteBalance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace develib {

bool OpenBayerPlane(const std::string& folder, const char* planeName, const char* recordName,
                    BayerPlane& plane)
{
    // The record is read with its fixed size as the limit. The plane must then be exactly width *
    // height * 2 bytes, because samples are always 16-bit whatever the recorded depth.
    const auto record = ReadWholeFile(folder + recordName, DSCImageFileSize);
    DSCImage image{};
    if (!record || !DecodeImageRecord(*record, image))
        return false;
    plane.path = folder + planeName;
    plane.width = image.width;
    plane.height = image.height;
    plane.depth = image.depth;
    struct stat st {};
    if (::stat(plane.path.c_str(), &st) != 0)
        return false;
    // The demosaic needs five samples each way.
    return plane.width >= 5 && plane.height >= 5 &&
           uint64_t(st.st_size) == uint64_t(plane.width) * plane.height * 2;
}

uint16_t NormaliseTo12(uint16_t v, uint32_t depth)
{
    // Depths 0 to 3 clamp to 8, 10, 12 and 14 bits and shift to 12 bits; any other depth treats
    // the sample as 16-bit. For example, at depth 0 a value of 300 clamps to 255 and gives 4080,
    // and at depth 3 a value of 16383 gives 4095.
    switch (depth) {
    case 0: return uint16_t(std::min(v, uint16_t(255)) << 4);
    case 1: return uint16_t(std::min(v, uint16_t(1023)) << 2);
    case 2: return std::min(v, uint16_t(4095));
    case 3: return uint16_t(std::min(v, uint16_t(16383)) >> 2);
    default: return uint16_t(v >> 4);
    }
}

bool ReadBayerRows(const BayerPlane& plane, int row, int count, std::vector<uint16_t>& out)
{
    // A count of 0 succeeds with an empty result.
    if (row < 0 || count < 0 || row + count > plane.height)
        return false;
    const size_t n = size_t(plane.width) * count;
    std::vector<uint8_t> bytes(n * 2);
    const int fd = ::open(plane.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const off_t offset = off_t(row) * plane.width * 2;
    size_t done = 0;
    // pread may return fewer bytes than asked, so it is repeated. End of file or an error stops
    // the loop, and the call then fails.
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
        if (got <= 0)
            break;
        done += size_t(got);
    }
    ::close(fd);
    if (done != bytes.size())
        return false;
    out.resize(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = NormaliseTo12(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8), plane.depth);
    return true;
}

void WhiteBalanceGains(const RawContext& ctx, const DSCDevelopSettings& s, int gains[4])
{
    const ZrwHeader& h = ctx.header;
    const uint32_t choice = s.whiteBalanceChoice & 0xFF;
    const ModelTables& tables = *ctx.tables;
    // Only the low byte of the choice counts. A temperature choice uses the settings' temperature
    // and tint, and choices 1 to presetCount use that preset.
    if (choice != 0 && (choice == DSC_WB_TEMPERATURE || int(choice) <= tables.presetCount)) {
        const Gains g = choice == DSC_WB_TEMPERATURE
                            ? GainsForTemperature(tables.wb, s.colorTemperature, s.tint)
                            : GainsForTemperature(tables.wb, tables.presets[choice - 1].temperature,
                                                  tables.presets[choice - 1].tint);
        for (int i = 0; i < 4; ++i) {
            const int colour = BayerColour(int(h.bayer), i & 1, i >> 1);
            const double gain = colour == 0 ? g.red : colour == 2 ? g.blue : 1.0;
            // Green cells keep 1.0. Gains are stored with 256 as 1.0, rounded and clamped to
            // 1..4096, so no cell is zeroed or raised above 16 times.
            gains[i] = std::clamp(static_cast<int>(std::lround(gain * 256)), 1, 16 * 256);
        }
        return;
    }
    // As shot (also the fallback for a preset the model does not have).
    static constexpr int kScale[4] = {64, 128, 256, 512};
    for (int i = 0; i < 4; ++i) {
        // Each file gain is multiplied by 256 and divided by the scale its gainScale index
        // selects; for example, 256 at index 1 (128) gives 512. A file without gains, or a zero
        // gain, gives 256.
        const int g = h.haveWbg ? h.gains[i] * 256 / kScale[h.gainScale[i]] : 256;
        gains[i] = g == 0 ? 256 : std::min(g, 16 * 256);
    }
}

DevelopParams BuildDevelopParams(const RawContext& ctx, const DSCDevelopSettings& s, bool preview)
{
    DevelopParams p;
    const ModelTables& tables = *ctx.tables;
    const int limit = ctx.header.stepLimit;
    const int program = s.programIndex < kPrograms ? s.programIndex : 0;
    const bool blackWhite = s.colorMode == 1;
    // A setting of 127 turns sharpness off. Other steps are clamped to the header's stepLimit
    // before use.
    p.sharpness = s.setting3 == 127 ? 0
                                    : SharpnessLevel(std::clamp<int>(s.setting3, -limit, limit),
                                                     program, ctx.iso);
    if (preview)
        p.sharpness /= 2;
    p.saturation = blackWhite ? 100 : SaturationForStep(std::clamp<int>(s.setting1, -limit, limit));
    if (s.setting2 == 127 || ctx.matching)
        p.toneType = 127;
    else
        p.toneType = (blackWhite ? 7 : 100) + std::clamp<int>(s.setting2, -limit, limit);
    // Tone 127, which also covers matched output, selects its own curve. Otherwise, for example,
    // stepLimit 3 and setting2 = 5 give type 103 in colour and 10 in black and white.
    p.curve = BuildToneCurve(p.toneType, tables.group);
    p.ycc = tables.ycc;
    // Black and white keeps only entries 0, 3 and 6 of ycc.
    if (blackWhite) {
        for (int i : {1, 2, 4, 5, 7, 8})
            p.ycc[i] = 0;
    }
    if ((s.colorMode == 0 || s.colorMode == 4) && s.setting2 != 127)
        p.filterValues = tables.filterValues;
    p.exposureStep = s.setting4High;
    p.setting4 = s.setting4;
    // The matrix is applied only without matching and with a tone other than 127.
    p.applyMatrix = !ctx.matching && p.toneType != 127;
    p.matrix = MatrixFor(tables, s.colorMode);
    p.edgeThresholds = EdgeThresholds(IsoBand3(ctx.iso));
    // Turning on filterSetting moves the noise band up one, capped at 3.
    p.noiseBlend = NoiseBlend(std::min(3, IsoBand4(ctx.iso) + (s.filterSetting ? 1 : 0)), program);
    return p;
}

std::vector<int> StripHeights(int rows)
{
    // The divisor grows from 24 until the strip height is even, so every strip starts on an even
    // row, and the remainder becomes one last strip. For example, 3001 rows give 3001 / 24 = 125
    // (odd), then 3001 / 25 = 120: 25 strips of 120 and one of 1. When height reaches 0, as for 30
    // rows, all rows form one strip.
    int divisor = 24;
    int height = rows / divisor;
    while (height % 2 != 0)
        height = rows / ++divisor;
    if (height == 0)
        return {rows};
    std::vector<int> strips(size_t(divisor), height);
    if (rows > divisor * height)
        strips.push_back(rows - divisor * height);
    return strips;
}

bool IsWritableOutput(const DSCImage* image)
{
    // Layouts above 2 are refused. A zero-sized image is accepted because nothing will be written
    // to it; otherwise the stride must hold a row of 3 bytes per pixel, or 4 for layout 2.
    if (!image || image->layout > 2)
        return false;
    if (image->width == 0 || image->height == 0)
        return true;
    const int bytesPerPixel = image->layout == 2 ? 4 : 3;
    return image->pixels && image->stride >= image->width * bytesPerPixel;
}

void ScalePlaneToImage(const uint8_t* rgb, int width, int height, uint8_t* pixels,
                       int outWidth, int outHeight, int layout, int stride)
{
    if (outWidth <= 0 || outHeight <= 0 || width <= 0 || height <= 0)
        return;
    const double ry = double(height) / outHeight, rx = double(width) / outWidth;
    const int bpp = layout == 2 ? 4 : 3;
    for (int i = 0; i < outHeight; ++i) {
        // Sampling is nearest-neighbour: output index i takes source index i * ratio rounded,
        // capped at the last one. For example, 400 source columns into 100 read column k * 4, so k
        // = 10 reads column 40.
        const int sy = std::min(height - 1, static_cast<int>(i * ry + 0.5));
        uint8_t* o = pixels + size_t(i) * stride;
        for (int k = 0; k < outWidth; ++k, o += bpp) {
            const int sx = std::min(width - 1, static_cast<int>(k * rx + 0.5));
            const uint8_t* s = rgb + (size_t(sy) * width + sx) * 3;
            // Layout 0 writes R, G, B, layout 1 writes B, G, R, and layout 2 writes a zero byte
            // then R, G, B.
            if (layout == 0) {
                o[0] = s[0], o[1] = s[1], o[2] = s[2];
            } else if (layout == 1) {
                o[0] = s[2], o[1] = s[1], o[2] = s[0];
            } else {
                o[0] = 0, o[1] = s[0], o[2] = s[1], o[3] = s[2];
            }
        }
        // The padding after each row is zeroed. This relies on stride being at least outWidth *
        // bpp, which IsWritableOutput checks.
        std::memset(o, 0, size_t(stride) - size_t(outWidth) * bpp);
    }
}

} // namespace develib
