// The stages of a raw development on 12-bit samples (0..4095 in 16-bit words): white
// balance on the Bayer plane, demosaic, exposure, colour matrix, tone curve, YCbCr with
// its filters, and back to RGB. Shared by the preview and the full development.
#pragma once

#include "camlib/ModelTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace develib {

inline constexpr int kMax12 = 4095;
inline constexpr int kFilterBandRows = 50;

// Interleaved R, G, B samples.
struct RgbPlane {
    int width = 0, height = 0;
    std::vector<uint16_t> samples;
};

struct YccPlane {
    int width = 0, height = 0;
    std::vector<int32_t> y, cb, cr;
};

using ToneCurve = std::array<uint16_t, 4096>;

// Everything stages 3 to 8 need, built once per development call.
struct DevelopParams {
    int sharpness = 0;        // 16 = 1x
    int saturation = 100;     // percent
    int toneType = 127;
    ToneCurve curve{};
    std::array<int16_t, 9> ycc{};
    std::array<int16_t, 2> filterValues{};
    int exposureStep = 0;     // tenths of a stop
    int setting4 = 0;
    bool applyMatrix = true;
    std::array<int16_t, 9> matrix{};
    std::array<int, 3> edgeThresholds{};
    int noiseBlend = 0;       // of 256
};

// Gains in 1/256 steps for the four positions of a Bayer cell (x even/odd, y even/odd).
void ApplyWhiteBalance(std::vector<uint16_t>& bayer, int width, int height, const int gains[4]);

// Colour (0 R, 1 G, 2 B) at a position of a Bayer plane with pattern 0..3.
int BayerColour(int pattern, int x, int y);

// Edge-directed demosaic; the result loses two pixels at every border. Needs at least 5
// samples in each direction.
RgbPlane Demosaic(const uint16_t* bayer, int width, int height, int pattern);

void ApplyExposure(RgbPlane& plane, int step);
void ApplyMatrix(RgbPlane& plane, const std::array<int16_t, 9>& matrix);
ToneCurve BuildToneCurve(int toneType, int group);
void ApplyCurve(RgbPlane& plane, const ToneCurve& curve);
YccPlane ToYcc(const RgbPlane& plane, const std::array<int16_t, 9>& coefficients, int saturation);
// Chroma and luma smoothing, edge grading, sharpening and noise reduction, band by band.
// Every band reads the unfiltered input, so the result does not depend on the band height.
YccPlane FilterYcc(const YccPlane& in, const DevelopParams& params, int bandRows = kFilterBandRows);
RgbPlane FromYcc(const YccPlane& plane);

// Stages 3 to 8 on a demosaiced plane.
RgbPlane RunToneAndFilters(RgbPlane plane, const DevelopParams& params);

// 12-bit sample to the output depths.
inline uint16_t To16(uint16_t v12) { return uint16_t(v12 << 4); }
inline uint8_t To8(uint16_t v12)
{
    const unsigned v = (unsigned(v12) << 4) * 2 + 257;  // round(v16 / 257)
    return uint8_t(std::min(255u, v / 514));
}

} // namespace develib
