// Fixed-point angles shared by image and DIB rotation: 256 steps make a turn and 256 stands
// for 1.0.
#pragma once

#include "platform/system/WinTypes.h"

// 256 x sin(i x 2 pi / 256), truncated toward zero; i taken mod 256.
int FixedSin(int i);
// 256 x cos(i x 2 pi / 256), from the same table a quarter turn on.
int FixedCos(int i);

// Rotates a point about a centre by whole degrees, in fixed point with integer division.
POINT RotatePoint(POINT p, POINT centre, int degrees);
// Rotates the top-left and bottom-right corners and normalises the result. For angles that
// are not multiples of 90 degrees this is the rectangle spanned by those two corners.
RECT RotateRect(const RECT& r, POINT centre, int degrees);

// The 256-step index rotation kernels use for an angle in degrees (the direction that makes
// positive angles turn clockwise on screen).
int RotationAngleIndex(int degrees);
