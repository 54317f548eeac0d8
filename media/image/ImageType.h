// Pixel-type codes shared by the image buffer, the importer and exporter interfaces and the
// colour-matching adapter, with the layout facts every user of a code needs.
#pragma once

#include <cstdint>

#include "platform/system/WinTypes.h"

using ImageType = int32_t;

enum : ImageType {
    kImageTypeNone = 0,
    kImageType1Bit = 1,
    kImageType2Bit = 2,
    kImageType3Bit = 3,
    kImageType4Bit = 4,
    kImageType5Bit = 5,
    kImageType6Bit = 6,
    kImageType7Bit = 7,
    kImageType8Bit = 8,      // palette index (grey ramp without palette)
    kImageTypeBgr555 = 9,    // 16-bit word, 5-5-5, blue in the low bits
    kImageTypeGrey16 = 10,   // 16-bit grey, little-endian
    kImageTypeBgr24 = 11,    // B, G, R
    kImageTypeInvBgr32 = 12, // 4 bytes; first three are the complements of B, G, R
    kImageTypeBgr48 = 13,    // B, G, R, 16 bits each
    kImageTypeGrey8 = 14,
    kImageType555 = 15,      // 16-bit word, 5-5-5
    kImageTypeRgb24 = 16,    // R, G, B
    kImageTypeInvRgb32 = 17, // 4 bytes; first three are the complements of R, G, B
    kImageTypeRgb48 = 18,    // R, G, B, 16 bits each
    kImageTypeMasked16 = 19, // 16-bit word, 5-6-5 masks; only converted
    kImageTypeCmyk32 = 20,   // C, M, Y, K
};

// Channels and bits per sample of a code; 0 for codes outside 1..20 (and channels 0 for 19).
int GetImageTypeChannels(ImageType type);
int GetImageTypeBits(ImageType type);

// Bits one stored pixel occupies. This differs from channels x bits where the samples do not
// fill the pixel: the 5-5-5 words take 16 bits, and types 12 and 17 carry a fourth byte
// (that is how the importers deliver them), so rows of those types are 32 bits per pixel.
int GetImageTypePixelBits(ImageType type);

// Colour-table entries a plug-in buffer of this type carries (3 for the masked types, whose
// three 32-bit channel masks take the palette's place).
int GetImageTypePluginPaletteEntries(ImageType type);

// True for the types whose plug-in palette holds three channel masks.
bool IsImageTypeMasked(ImageType type);

// The channel masks (red, green, blue) of a masked type; false for the others.
bool GetImageTypeMasks(ImageType type, DWORD& red, DWORD& green, DWORD& blue);

// Entries of an image buffer's own palette: 2^bits for codes 1..8, else 0.
int GetImageTypePaletteSize(ImageType type);
