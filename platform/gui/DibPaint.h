// Painting of a device-independent bitmap given as its parts: the 40-byte header, the colour
// table (or, for BI_BITFIELDS, the three channel masks) and the pixel rows (padded to 32
// bits, bottom-up when the height is positive). The bits are shown through a QImage over
// them without copying wherever Qt has the pixel layout.
#pragma once

#include "platform/gui/DC.h"
#include "platform/system/WinTypes.h"

#include <QImage>
#include <cstddef>

struct DibView {
    const BITMAPINFOHEADER* header = nullptr;
    // Colour table for 1, 4 and 8 bits (biClrUsed entries, or 2^bits when 0); for
    // BI_BITFIELDS the red, green and blue masks as three DWORDs; unused otherwise.
    const void* colors = nullptr;
    size_t colorsSize = 0; // bytes available at colors
    const void* bits = nullptr;
    size_t bitsSize = 0; // bytes available at bits
};

// Bytes per row of a DIB (rows padded to 32 bits); 0 when the header is unusable.
size_t DibStride(const BITMAPINFOHEADER& header);

// Checks header, table and bit sizes against what the format needs.
bool IsDibViewValid(const DibView& dib);

// The pixels in storage order (row 0 is the first stored row, which is the bottom row of a
// bottom-up DIB). Shares the bits when Qt has the layout (keep them alive and unchanged while
// the image is used), else converts. A null image when the view is invalid or compressed.
QImage DibStorageImage(const DibView& dib);

// A top-down copy of the picture as it is seen (for the clipboard and drag and drop).
QImage DibToImage(const DibView& dib);

// Paints the source rectangle of the picture (top-down picture coordinates) into the
// destination rectangle (logical units), stretched when the sizes differ. False when the view
// is invalid or the raster operation is not one the system uses (SRCCOPY, SRCPAINT, SRCAND,
// SRCINVERT).
bool PaintDib(CDC& dc, const RECT& dest, const RECT& source, const DibView& dib, DWORD rop = SRCCOPY);
