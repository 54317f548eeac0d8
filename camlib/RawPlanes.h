// Reading the Bayer planes a raw context left in its temporary folder, the development
// parameters of a call, and nearest-neighbour output into a caller's image.
#pragma once

#include "camlib/DevelopStages.h"
#include "camlib/RawContext.h"

#include <string>
#include <vector>

namespace develib {

struct BayerPlane {
    std::string path;    // the sample file
    int width = 0, height = 0;
    uint32_t depth = 0;  // as stored; samples are normalised to 12 bits when read
};

// Reads a plane's record and checks it against the sample file; false when either is
// missing or they disagree.
bool OpenBayerPlane(const std::string& folder, const char* planeName, const char* recordName,
                    BayerPlane& plane);

// Reads rows [row, row + count) of a plane as 12-bit samples.
bool ReadBayerRows(const BayerPlane& plane, int row, int count, std::vector<uint16_t>& out);

// Sample at the file's depth to 12 bits.
uint16_t NormaliseTo12(uint16_t value, uint32_t depth);

// White-balance gains (1/256) for the four positions of a Bayer cell.
void WhiteBalanceGains(const RawContext& ctx, const DSCDevelopSettings& s, int gains[4]);

DevelopParams BuildDevelopParams(const RawContext& ctx, const DSCDevelopSettings& s, bool preview);

// Strip heights of the full development: a twenty-fourth of the rows, the divisor growing
// while that is odd, and one more strip for the remainder; one strip when that would be 0.
std::vector<int> StripHeights(int rows);

// True when an output image can be written: layout 0..2, a stride that holds a row, and
// pixels unless it is empty.
bool IsWritableOutput(const DSCImage* image);

// Nearest-neighbour copy of an 8-bit R,G,B plane into an 8-bit image of its own size,
// layout and stride; padding up to the stride is zeroed.
void ScalePlaneToImage(const uint8_t* rgb, int width, int height, uint8_t* pixels,
                       int outWidth, int outHeight, int layout, int stride);

} // namespace develib
