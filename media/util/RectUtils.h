// Rectangle fitting and centring shared by the image buffer, the image control and the
// EXIF thumbnail. A mirrored target (right < left or bottom < top) gives a mirrored result.
#pragma once

#include "platform/system/WinTypes.h"

// The largest rectangle of the source's aspect ratio inside the target, centred; a source that
// already fits is only centred. Empty inputs give (0, 0, 0, 0); a scaled extent of 0 becomes
// minExtent.
RECT ShrinkRectToFit(const RECT& target, const RECT& source, int minExtent);
// As ShrinkRectToFit, but a small source is scaled up too.
RECT StretchRectToFit(const RECT& target, const RECT& source, int minExtent);
// The inner rectangle moved by half the size difference (truncating toward zero).
RECT CenterRect(const RECT& outer, const RECT& inner);
