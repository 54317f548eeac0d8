// Annotation areas follow the picture they are pinned to: moved, scaled and rotated with it,
// and tested against a point of the picture by their shape.
#pragma once

#include "core/format/AnoArea.h"

// Moves the bounds (a polygon's points are mapped onto the bounds, so they stay).
void OffsetArea(CAnoArea& area, int dx, int dy);
// Scales the bounds by newSize / oldSize, origin and size each with integer division; nothing
// when oldSize is 0 or equal to newSize.
void ScaleArea(CAnoArea& area, int oldSize, int newSize);
// Turns the area with a width x height picture by the degrees (90 a quarter turn clockwise,
// 270 anticlockwise) about its centre and moves it by the turned picture's offset, so the area
// lands where the turned picture shows it. A polygon's points turn with it.
void RotateArea(CAnoArea& area, int degrees, int width, int height);
// Whether the point of the picture lies inside the area's shape.
bool AreaContains(const CAnoArea& area, POINT point);
