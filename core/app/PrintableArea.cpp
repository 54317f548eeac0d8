/*
 * Reads a device context's printable offset and size, and can convert the size from device pixels
 * to units per inch the caller chooses.
 */
#include "core/app/PrintableArea.h"

#include "platform/gui/DC.h"
#include "platform/gui/GdiConst.h"

BOOL GetPrintingOffset(CDC* dc, POINT* offset)
{
    if (!dc || !offset)
        return FALSE;
    // The printer escape of the platform reports what the device capabilities give here.
    offset->x = dc->GetDeviceCaps(PHYSICALOFFSETX);
    offset->y = dc->GetDeviceCaps(PHYSICALOFFSETY);
    return TRUE;
}

BOOL GetPrintableSize(CDC* dc, SIZE* size, int unitsPerInch)
{
    if (!dc || !size)
        return FALSE;
    int64_t cx = dc->GetDeviceCaps(HORZRES);
    int64_t cy = dc->GetDeviceCaps(VERTRES);
    if (unitsPerInch != 0) {
        const int dpiX = dc->GetDeviceCaps(LOGPIXELSX);
        const int dpiY = dc->GetDeviceCaps(LOGPIXELSY);
        if (dpiX <= 0 || dpiY <= 0)
            return FALSE;
        // The product is taken in 64 bits before dividing, so 1000 units per inch with 4800 pixels
        // at 600 dpi gives 8000 without overflow; any remainder is cut off.
        cx = unitsPerInch * cx / dpiX;
        cy = unitsPerInch * cy / dpiY;
    }
    size->cx = static_cast<LONG>(cx);
    size->cy = static_cast<LONG>(cy);
    return TRUE;
}
