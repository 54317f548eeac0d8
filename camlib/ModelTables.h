// Per-model tables of the raw development: white-balance references and presets, colour
// and YCbCr matrices, tone-curve control points, sharpening and noise parameters.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace develib {

inline constexpr int kPrograms = 7;          // program indices 0..6
inline constexpr int kMaxPresets = 8;

struct WhiteBalanceReference {
    double t1, red1, blue1;  // kelvin and gains (green = 1) at the first reference
    double t2, red2, blue2;
};

struct PresetLight {
    int temperature;
    int tint;
};

struct ModelTables {
    uint32_t modelNumber = 255;
    WhiteBalanceReference wb{};
    int presetCount = 0;
    PresetLight presets[kMaxPresets]{};
    // Colour matrices in 8.8, stored by columns: R' = (m0 R + m3 G + m6 B) / 256.
    std::array<int16_t, 9> matrixColour{};
    std::array<int16_t, 9> matrixMode4{};
    std::array<int16_t, 9> matrixOther{};
    std::array<int16_t, 9> ycc{};            // RGB to YCbCr, by columns
    std::array<int16_t, 2> filterValues{};   // chroma smoothing, extra luma smoothing (of 256)
    int group = 0;                           // tone-curve group: 0 others, 1 models 6 and 7, 2 model 9
};

// Tables of a model number (0, 2, 6, 7, 9; anything else uses the generic row).
const ModelTables& TablesForModel(uint32_t modelNumber);

// Colour matrix of the model for a colour mode (model 9 has one per mode).
const std::array<int16_t, 9>& MatrixFor(const ModelTables& tables, int colorMode);

// Saturation percentage for a saturation step (clamped to -5..+5).
int SaturationForStep(int step);

// Sharpening level for a sharpness step (clamped to -5..+5), program and ISO; 16 = 1x.
int SharpnessLevel(int step, int program, int iso);

// ISO band of the parameter tables (0: below 200, 1: 200..399, 2: 400 and more) and of
// the noise stage (four bands: up to 199, 200..399, 400..799, 800 and more).
int IsoBand3(int iso);
int IsoBand4(int iso);

// Edge thresholds (in 12-bit sample steps) of an ISO band of three.
const std::array<int, 3>& EdgeThresholds(int band3);

// Luma noise-reduction blend (of 256) by noise band and program.
int NoiseBlend(int band4, int program);

// Tone-curve control points (x, y in 0..4095) for a tone type and model group; empty for
// a type without points (127 and unknown types give the identity).
std::vector<std::array<int, 2>> ToneControlPoints(int toneType, int group);

} // namespace develib
