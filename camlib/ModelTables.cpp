/*
 * Supplies per-model development tables and the parameter values derived from user steps, program
 * and ISO. TablesForModel finds a model's row by exact model number and falls back to a generic
 * row, and MatrixFor then picks that row's colour matrix for a colour mode. The step, ISO-band and
 * program functions clamp or replace out-of-range inputs before indexing their fixed tables, so
 * any int is accepted. ToneControlPoints builds seven curve points from a gamma chosen by the
 * model group and a contrast derived from the tone type.
 */
#include "camlib/ModelTables.h"

#include <algorithm>
#include <cmath>

namespace develib {
namespace {

constexpr std::array<int16_t, 9> kYcc = {77, -43, 128, 150, -85, -107, 29, 128, -21};

// Rows of each matrix sum to 256, so grey stays grey.
constexpr std::array<int16_t, 9> kMatrixA = {384, -51, 13, -102, 371, -115, -26, -64, 358};
constexpr std::array<int16_t, 9> kMatrixB = {410, -46, 8, -128, 360, -97, -26, -58, 345};
constexpr std::array<int16_t, 9> kMatrixC = {428, -38, 5, -148, 348, -110, -24, -54, 361};
constexpr std::array<int16_t, 9> kMatrixVivid = {460, -56, 10, -172, 380, -130, -32, -68, 376};
constexpr std::array<int16_t, 9> kMatrixWide = {300, -20, 4, -40, 300, -50, -4, -24, 302};

// Row used for any model number without its own row; 255 is also the ModelTables default.
const ModelTables kGeneric = {
    255, {2850, 1.35, 2.60, 6500, 2.25, 1.45}, 7,
    {{5200, 0}, {6000, 0}, {7000, 0}, {3200, 0}, {4000, 10}, {6300, 8}, {5500, 0}},
    kMatrixA, kMatrixA, kMatrixA, kYcc, {192, 32}, 0};

const ModelTables kModels[] = {
    {0, {2850, 1.32, 2.55, 6500, 2.20, 1.42}, 7,
     {{5200, 0}, {6000, 0}, {7000, 0}, {3200, 0}, {4000, 10}, {6300, 8}, {5500, 0}},
     kMatrixA, kMatrixA, kMatrixA, kYcc, {192, 32}, 0},
    {2, {2850, 1.38, 2.62, 6500, 2.28, 1.47}, 7,
     {{5200, 0}, {6000, 0}, {7000, 0}, {3200, 0}, {4000, 10}, {6300, 8}, {5500, 0}},
     kMatrixA, kMatrixA, kMatrixA, kYcc, {192, 32}, 0},
    {6, {2850, 1.41, 2.48, 6500, 2.31, 1.39}, 7,
     {{5300, 0}, {6000, 0}, {7200, 0}, {3100, 0}, {4100, 12}, {6400, 8}, {5600, 0}},
     kMatrixB, kMatrixB, kMatrixB, kYcc, {256, 64}, 1},
    {7, {2850, 1.44, 2.51, 6500, 2.35, 1.40}, 7,
     {{5300, 0}, {6000, 0}, {7200, 0}, {3100, 0}, {4100, 12}, {6400, 8}, {5600, 0}},
     kMatrixB, kMatrixB, kMatrixB, kYcc, {256, 64}, 1},
    {9, {2850, 1.47, 2.44, 6500, 2.42, 1.36}, 8,
     {{5300, 0}, {6000, 0}, {7500, 0}, {3000, 0}, {4200, 12}, {6500, 8}, {5500, 0}, {3000, 8}},
     kMatrixC, kMatrixWide, kMatrixVivid, kYcc, {256, 64}, 2},
};

} // namespace

const ModelTables& TablesForModel(uint32_t modelNumber)
{
    for (const auto& m : kModels) {
        if (m.modelNumber == modelNumber)
            return m;
    }
    return kGeneric;
}

const std::array<int16_t, 9>& MatrixFor(const ModelTables& tables, int colorMode)
{
    // Only model 9 has distinct matrices: mode 0 and every other model use matrixColour, mode 4
    // uses matrixMode4, and any other mode uses matrixOther.
    if (tables.modelNumber != 9 || colorMode == 0)
        return tables.matrixColour;
    return colorMode == 4 ? tables.matrixMode4 : tables.matrixOther;
}

int SaturationForStep(int step)
{
    static constexpr int kSaturation[11] = {50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    // Steps -5..+5 map to 50..150 in tens; for example, step 2 gives 120.
    return kSaturation[std::clamp(step, -5, 5) + 5];
}

int IsoBand3(int iso) { return iso < 200 ? 0 : iso < 400 ? 1 : 2; }

int IsoBand4(int iso) { return iso < 200 ? 0 : iso < 400 ? 1 : iso < 800 ? 2 : 3; }

int SharpnessLevel(int step, int program, int iso)
{
    static constexpr int kBase[11] = {4, 6, 8, 10, 12, 16, 20, 24, 28, 32, 36};
    // Portraits softer, landscapes crisper.
    static constexpr int kProgram[kPrograms] = {16, 12, 16, 20, 16, 16, 14};
    static constexpr int kIso[3] = {16, 12, 8};
    if (program < 0 || program >= kPrograms)
        program = 0;
    const int base = kBase[std::clamp(step, -5, 5) + 5];
    // Integer division runs left to right: step 0 (16), program 3 (20) and ISO 400 (8) give 16 *
    // 20 / 16 = 20, then 20 * 8 / 16 = 10.
    return base * kProgram[program] / 16 * kIso[IsoBand3(iso)] / 16;
}

const std::array<int, 3>& EdgeThresholds(int band3)
{
    static const std::array<int, 3> kThresholds[3] = {{8, 24, 64}, {16, 40, 96}, {24, 64, 128}};
    return kThresholds[std::clamp(band3, 0, 2)];
}

int NoiseBlend(int band4, int program)
{
    static constexpr int kBlend[4][kPrograms] = {
        {32, 48, 32, 24, 32, 32, 40},
        {64, 80, 64, 48, 64, 64, 72},
        {128, 144, 128, 112, 128, 128, 136},
        {192, 208, 192, 176, 192, 192, 200},
    };
    if (program < 0 || program >= kPrograms)
        program = 0;
    return kBlend[std::clamp(band4, 0, 3)][program];
}

std::vector<std::array<int, 2>> ToneControlPoints(int toneType, int group)
{
    int contrast = 0;
    // Types 95..105 give contrast -5..+5 and types 0..13 give -7..+6; all other types have no
    // points.
    if (toneType >= 95 && toneType <= 105)
        contrast = toneType - 100;
    else if (toneType >= 0 && toneType <= 13)
        contrast = toneType - 7;
    else
        return {};
    static constexpr double kGamma[3] = {2.2, 2.0, 2.4};
    const double gamma = kGamma[std::clamp(group, 0, 2)];
    static constexpr int kX[] = {0, 128, 512, 1024, 2048, 3072, 4095};
    std::vector<std::array<int, 2>> points;
    for (int x : kX) {
        double y = 4095.0 * std::pow(x / 4095.0, 1.0 / gamma);
        // Endpoints stay at 0 and 4095, while interior points are stretched about 2048 by 6% per
        // contrast step. For example, x 1024 with gamma 2.2 gives about 2181, or about 2221 at
        // contrast +5.
        if (x != 0 && x != 4095)
            y = 2048.0 + (y - 2048.0) * (1.0 + 0.06 * contrast);
        points.push_back({x, std::clamp(static_cast<int>(std::lround(y)), 0, 4095)});
    }
    return points;
}

} // namespace develib
