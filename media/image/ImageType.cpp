/*
 * Maps each pixel-type code to its layout through one table indexed by code, and codes outside
 * 1..20 fall back to the all-zero entry 0. The packed 16-bit and four-byte types get their pixel
 * width and channel masks from explicit switches, because the table's channels x bits does not
 * give their stored size.
 */
#include "media/image/ImageType.h"

namespace {

struct TypeInfo {
    int channels;
    int bits;
    int pluginPalette; // colour-table entries of a plug-in buffer, 3 = masks
};

constexpr TypeInfo kTypes[21] = {
    {0, 0, 0},   // 0 none
    {1, 1, 2},   {1, 2, 16},  {1, 3, 16},  {1, 4, 16},  {1, 5, 256}, {1, 6, 256},
    {1, 7, 256}, {1, 8, 256}, {3, 5, 3},   {1, 16, 256}, {3, 8, 0},  {3, 8, 3},
    {3, 16, 0},  {1, 8, 256}, {3, 5, 3},   {3, 8, 0},   {3, 8, 3},   {3, 16, 0},
    {0, 0, 3},   {4, 8, 0},
};

const TypeInfo& Info(ImageType type)
{
    // Entry 0 answers every code the 21-entry table cannot be indexed by.
    return (type >= 1 && type <= 20) ? kTypes[type] : kTypes[0];
}

} // namespace

int GetImageTypeChannels(ImageType type) { return Info(type).channels; }
int GetImageTypeBits(ImageType type) { return Info(type).bits; }

int GetImageTypePixelBits(ImageType type)
{
    switch (type) {
    case kImageTypeBgr555:
    case kImageType555:
    case kImageTypeMasked16:
        return 16;
    case kImageTypeInvBgr32:
    case kImageTypeInvRgb32:
        return 32;
    default:
        // Code 13 gives 3 channels x 16 bits = 48. Code 19 never reaches this line; its table
        // entry holds 0 channels.
        return Info(type).channels * Info(type).bits;
    }
}

int GetImageTypePluginPaletteEntries(ImageType type) { return Info(type).pluginPalette; }

bool IsImageTypeMasked(ImageType type)
{
    return type == 9 || type == 12 || type == 15 || type == 17 || type == 19;
}

bool GetImageTypeMasks(ImageType type, DWORD& red, DWORD& green, DWORD& blue)
{
    switch (type) {
    case kImageTypeBgr555:
    case kImageType555:
        red = 0x7C00; green = 0x03E0; blue = 0x001F;
        return true;
    case kImageTypeMasked16:
        red = 0xF800; green = 0x07E0; blue = 0x001F;
        return true;
    case kImageTypeInvBgr32:
        red = 0x00FF0000; green = 0x0000FF00; blue = 0x000000FF;
        return true;
    case kImageTypeInvRgb32:
        red = 0x000000FF; green = 0x0000FF00; blue = 0x00FF0000;
        return true;
    default:
        red = green = blue = 0;
        return false;
    }
}

int GetImageTypePaletteSize(ImageType type)
{
    // Code 4 gives 1 << 4 = 16 entries. Code 14, though 8-bit, gets none.
    return (type >= 1 && type <= 8) ? (1 << type) : 0;
}
