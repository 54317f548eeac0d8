// One annotation item's archive form at a version the first byte picks (1.0 to 1.51), then
// the item is stored again and its picture and caption asked for.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/format/AnoItem.h"
#include "platform/archive/Archive.h"
#include "platform/archive/Exceptions.h"
#include "platform/archive/MemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static constexpr double kVersions[] = {1.0, 1.01, 1.1, 1.2, 1.3, 1.4, 1.5, 1.51};
    const double version = kVersions[data[0] % 8];
    CMemFile in(std::span<const BYTE>(data + 1, size - 1));
    CAnoItem item;
    try {
        CArchive ar(&in, CArchive::load);
        item.Serialize(version, ar);
    } catch (const CException&) {
        return 0;
    }
    CImageBuffer picture;
    item.GetImage(picture);
    item.GetCaptionText();
    std::vector<POINT> mapped;
    item.GetArea().GetPoints().MapToRect(mapped, RECT{0, 0, 640, 480});
    CMemFile out;
    try {
        CArchive ar(&out, CArchive::store);
        item.StoreTo(1.51, ar);
        ar.Close();
    } catch (const CException&) {
    }
    return 0;
}
