// The two resamplers of pixel blocks: bicubic (cubic convolution, a = -0.7, 1/64-pixel phases,
// two passes through a transposed intermediate) and bilinear area weighting.
#pragma once

#include <cstdint>

#include "platform/system/WinTypes.h"

// Scales the source rectangle (image coordinates of a bottom-up block: its rows are taken in
// memory order from row srcSize.cy - rect.bottom) to the whole destination size. `samples` is
// the number of samples per pixel, each of `bitsPerSample` 8 or 16. FALSE for null pointers,
// empty rectangles or other sample sizes; throws std::bad_alloc when memory is short.
BOOL ResampleBicubic(const uint8_t* src, uint8_t* dst, SIZE srcSize, SIZE dstSize, RECT srcRect,
                     RECT dstRect, int srcStride, int dstStride, int samples, int bitsPerSample);

// Bilinear resampling of the source rectangle to the whole destination, each side read and
// written in image order as its bottom-up flag says. FALSE only for unusable arguments.
BOOL ResampleAverage(const uint8_t* src, uint8_t* dst, int srcBottomUp, int dstBottomUp,
                     SIZE srcSize, SIZE dstSize, RECT srcRect, RECT dstRect, int srcStride,
                     int dstStride, int samples, int bitsPerSample);

// The cubic kernel (a = -0.7) at a non-negative distance.
double CubicKernel(double x);
