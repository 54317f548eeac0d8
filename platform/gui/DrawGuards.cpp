/*
 * Converts a logical clip region to device pixels by scaling each rectangle and offsetting by the
 * device origin, selects it, and keeps the previous clip for the destructor.
 */
#include "platform/gui/DrawGuards.h"

#include <cmath>

CSafeClipRgn::CSafeClipRgn(CDC& dc, const CRgn& logicalRegion, int mode)
{
    RECT box{};
    if (!logicalRegion.IsCreated() || logicalRegion.IsEmpty() || logicalRegion.GetRgnBox(&box) == RGN_ERROR)
        return;
    RECT deviceBox = box;
    dc.LPtoDP(&deviceBox);
    // Factors come from mapping the bounding box: a box 100 wide mapped to 200 device pixels gives
    // sx 2, so x 10 to 19 becomes 20 to 40.
    const double sx = double(deviceBox.Width()) / box.Width();
    const double sy = double(deviceBox.Height()) / box.Height();
    POINT origin{0, 0};
    dc.LPtoDP(&origin);
    QRegion device;
    for (const QRect& r : logicalRegion.GetRegion()) {
        RECT d{LONG(std::lround(r.left() * sx)), LONG(std::lround(r.top() * sy)),
               LONG(std::lround((r.right() + 1) * sx)), LONG(std::lround((r.bottom() + 1) * sy))};
        d.Normalize();
        d.Offset(origin.x, origin.y);
        device += QRect(d.left, d.top, d.Width(), d.Height());
    }
    m_deviceRegion.SetFromRegion(device);
    m_dc = &dc;
    m_previous = dc.GetClipRegion();
    dc.SelectClipRgn(&m_deviceRegion, mode);
}
