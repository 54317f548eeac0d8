/*
 * Two pictures count as equal when their sizes and types match and each row's visible bytes (width
 * times bytes per pixel, taken from the first) are equal, so bytes past the row's pixels never
 * count.
 */
#include "ui/dialogs/tests/DialogTestSupport.h"

#include "media/image/ImageBuffer.h"

#include <cstring>

bool SamePixels(const CImageBuffer& a, const CImageBuffer& b)
{
    if (a.GetSize().cx != b.GetSize().cx || a.GetSize().cy != b.GetSize().cy || a.GetImageType() != b.GetImageType())
        return false;
    const int bytes = a.GetWidth() * a.GetBytesPerPixel();
    for (int y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetRowPointer(y), b.GetRowPointer(y), static_cast<size_t>(bytes)) != 0)
            return false;
    return true;
}
