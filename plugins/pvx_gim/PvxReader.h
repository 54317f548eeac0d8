// The reading side of PVX.GIM: the image description of a message document (from its header,
// without decoding the picture when the document stores one) and its main image, through the
// document format code the authoring program uses.
#pragma once

#include "plugins/ImagePlugin.h"

#include <cstdint>
#include <span>

namespace pvxgim {

enum class Target { Raw, Dib };

// The description the info calls report. 6 for a file that cannot be read or is no document.
ImageStatus ReadDescription(std::span<const uint8_t> file, ImageRawInfo& out);

// The DIB bit count of an ImageType (0 for types without one).
int DibBitCount(int32_t imageType);

// Bytes the host allocated for the described picture: raw rows or DIB rows, times height.
uint64_t DescribedSize(const ImageRawInfo& d, Target target);

// The main image into a buffer of DescribedSize bytes (and palette). An empty or undecodable
// main image leaves the buffer untouched with status 0; a picture that cannot be given in the
// described form, or a description whose type, channels and bits disagree, is 6.
ImageStatus ReadPixels(std::span<const uint8_t> file, Target target, uint8_t* pixels, void* palette);

} // namespace pvxgim
