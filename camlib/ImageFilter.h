// Sharpening filters of DSCFilterExec: eight cross-shaped kernels, levels 1..20.
#pragma once

#include "camlib/Develib2.h"

#include <vector>

namespace develib {

// The centre row (equal to the centre column) of a kernel; empty for a kind or level out
// of range.
std::vector<int> FilterKernelRow(int kind, int level);

int FilterImage(int kind, int level, int mode, DSCImage* image);

} // namespace develib
