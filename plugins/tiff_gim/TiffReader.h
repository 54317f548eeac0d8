// The reading side of TIFF.GIM: the first image of a TIFF file described from its fields and
// read by strips into raw rows (file order) or bottom-up DIB rows.
#pragma once

#include "plugins/ImagePlugin.h"

#include <tiffio.h>

#include <cstdint>

namespace tiffgim {

struct TiffDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint16_t photometric = 1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    float dpiX = 0;
    float dpiY = 0;
};

// An open file with its TIFF; both closed when it goes.
class TiffInput {
public:
    ~TiffInput();
    // 2 when the file cannot be opened, 1 when libtiff refuses it.
    ImageStatus Open(const char* path);
    TIFF* Tif() const { return m_tif; }

private:
    int m_fd = -1;
    TIFF* m_tif = nullptr;
};

// The description, or 6 for a layout the plug-in does not read (tiled files, sample layouts
// without a pixel type, sizes beyond what the hosts take).
ImageStatus Describe(TIFF* tif, TiffDesc& out);

ImageRawInfo RawInfo(const TiffDesc& d);
BITMAPINFOHEADER DibHeader(const TiffDesc& d);

enum class Target { Raw, Dib };
// Rows and palette into the caller's buffers (sized from RawInfo or DibHeader). 3 for a strip
// that cannot be read (a truncated file), 7 when the callback cancels.
ImageStatus ReadImage(TIFF* tif, const TiffDesc& d, Target target, uint8_t* pixels, void* palette,
                      ImageProgressProc progress, intptr_t user);

} // namespace tiffgim
