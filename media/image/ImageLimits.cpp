/*
 * Checks both picture sides against the shared minimum and maximum extents.
 */
#include "media/image/ImageLimits.h"

bool IsImageSizeValid(long long width, long long height)
{
    return width >= kMinImageExtent && width <= kMaxImageExtent && height >= kMinImageExtent &&
           height <= kMaxImageExtent;
}
