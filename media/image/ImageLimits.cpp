#include "media/image/ImageLimits.h"

bool IsImageSizeValid(long long width, long long height)
{
    return width >= 8 && width <= 3840 && height >= 8 && height <= 3840;
}
