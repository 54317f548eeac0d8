// Drawing of CDib pictures on a drawing context: plain (block copy or stretch), resampled to the
// destination size first (bicubic, averaged), and the palette-device path that diffuses a
// picture onto the application palette or black and white for devices of 8 bits or fewer.
#pragma once

#include "platform/system/WinTypes.h"

class CDC;
class CDib;
class CRgn;
struct DibView;

// The parts of a DIB as the drawing facade paints them.
DibView MakeDibView(const CDib& dib);

// Draws the source rectangle (picture coordinates, top row 0) into the destination rectangle,
// clipped by the region when given. noConversion forbids the palette-device path.
BOOL DrawDib(CDC& dc, const CDib& dib, const RECT& source, const RECT& destination,
             const CRgn* clip = nullptr, bool noConversion = false);
// The whole picture at the origin, unscaled.
BOOL DrawDibAll(CDC& dc, const CDib& dib);
// 24-bit pictures: resampled to the destination size first when the sizes differ; a 1 x 1
// source is a filled rectangle of that pixel's colour.
BOOL DrawDibBicubic(CDC& dc, const CDib& dib, const RECT& source, const RECT& destination,
                    const CRgn* clip = nullptr);
BOOL DrawDibAveraged(CDC& dc, const CDib& dib, const RECT& source, const RECT& destination,
                     const CRgn* clip = nullptr);
// The visible part converted for a device of 8 bits or fewer, then drawn unconverted.
BOOL DrawDibOnPaletteDevice(CDC& dc, const CDib& dib, const RECT& source, const RECT& destination);
