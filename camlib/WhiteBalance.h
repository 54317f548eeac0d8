// The white-balance model of a camera: ln(red gain / blue gain) and the green axis are
// linear in 1/T between two reference temperatures; the tint is a mired offset along the
// green axis (3.49 mired a step above zero, 2.13 below).
#pragma once

#include "camlib/ModelTables.h"

namespace develib {

inline constexpr int kMinTemperature = 1500;
inline constexpr int kMaxTemperature = 25000;

struct Gains {
    double red = 1.0, green = 1.0, blue = 1.0;
};

// Gains (green 1) that neutralise light of a temperature and tint; the temperature is
// clamped to kMinTemperature..kMaxTemperature.
Gains GainsForTemperature(const WhiteBalanceReference& ref, int temperature, int tint);

// Temperature and tint of a set of positive gains (any common scale).
void TemperatureForGains(const WhiteBalanceReference& ref, const Gains& gains,
                         int& temperature, int& tint);

} // namespace develib
