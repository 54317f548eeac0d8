// Drawing of annotations: the outline of an area and an item's caption beside its picture
// part (sound icon or thumbnail), on screen at 96 dpi or for print at any resolution.
#pragma once

#include "core/format/AnoItem.h"
#include "platform/system/WinTypes.h"

class CDC;
class CRgn;

// Flags of the item drawing.
constexpr UINT kAnoDrawNoAttachment = 0x400; // caption only, no icon or thumbnail
constexpr UINT kAnoDrawFullQuality = 0x800;  // print the attached picture itself, not its thumbnail

// Outline of the area in the colour, pen width max(1, dpi x 3 / 96); dpi 0 means the
// device's. Shape 0 draws nothing.
void DrawAnoArea(CDC& dc, const CAnoArea& area, COLORREF color, int dpi);
// The open polyline of the points mapped onto the target.
void DrawAnoPolyline(CDC& dc, const CAnoPointArray& points, const RECT& target);
// The area's region mapped onto the target; false for shape 0 and unknown shapes.
bool CreateAnoAreaRegion(const CAnoArea& area, const RECT& target, CRgn& region);
// Polygon region (winding) of the mapped points; false when fewer than 3 map.
bool CreateAnoPolygonRegion(const CAnoPointArray& points, const RECT& target, CRgn& region);

// Where the item's parts go when it is drawn at `bounds` (see DrawAnoItemPrint): the picture part
// (sound icon or thumbnail; zero height for a text) and the rectangle the caption is laid out in.
struct AnoItemParts {
    RECT picture;
    RECT caption;
};
AnoItemParts GetAnoItemParts(const CAnoItem& item, int dpi, const RECT* bounding, const RECT& bounds);
// The picture part: the sound icon, or the thumbnail (with kAnoDrawFullQuality the attached
// picture itself, fitted into 640 x 480). Text items have none.
void DrawAnoAttachment(CDC& dc, const CAnoItem& item, const RECT& picture, UINT flags);

// Lays out (and unless layoutOnly, draws) the item at `rect` (in: the area's bounds on the
// device; out: the union of picture part and caption). `bounding`, when given, is the page
// cell the caption must stay in.
void DrawAnoItemPrint(CDC& dc, const CAnoItem& item, int dpi, const RECT* bounding, RECT& rect, UINT flags,
                      bool layoutOnly = false);
// The same on screen at 96 dpi.
inline void DrawAnoItem(CDC& dc, const CAnoItem& item, RECT& rect, UINT flags, bool layoutOnly = false)
{
    DrawAnoItemPrint(dc, item, 96, nullptr, rect, flags, layoutOnly);
}
