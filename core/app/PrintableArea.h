// The printable area of a device, for the print layout and the HTML page's printing.
#pragma once

#include "platform/system/WinTypes.h"

class CDC;

// The offset of the printable area from the paper's corner, in device units. FALSE without a
// device context.
BOOL GetPrintingOffset(CDC* dc, POINT* offset);

// The printable area in device units, or with `unitsPerInch` other than 0 converted to those
// units (units x size / device resolution, integers). FALSE without a device context or a
// resolution to divide by.
BOOL GetPrintableSize(CDC* dc, SIZE* size, int unitsPerInch);
