// VelostraPI's resource module: the tables and the embedded images.
#include "resources/VelostraPI/ResourceIds.h"
#include "resources/VelostraPI/VelostraPIModule.h"
#include "resources/VelostraPI/VelostraPIStrings.h"

// Each embedded file is a byte array plus a separate length, because an extern array of unknown
// bound carries no size. Images() pairs them up.
extern const unsigned char kToolbarBitmap[];
extern const size_t kToolbarBitmap_size;
extern const unsigned char kSizeGripIcon[];
extern const size_t kSizeGripIcon_size;
extern const unsigned char kAnoTreeBitmap[];
extern const size_t kAnoTreeBitmap_size;
extern const unsigned char kHelpPage[];
extern const size_t kHelpPage_size;
extern const unsigned char kAnoPlayIcon[];
extern const size_t kAnoPlayIcon_size;
extern const unsigned char kAnoUpIcon[];
extern const size_t kAnoUpIcon_size;
extern const unsigned char kAnoStopIcon[];
extern const size_t kAnoStopIcon_size;
extern const unsigned char kAnoRecordIcon[];
extern const size_t kAnoRecordIcon_size;
extern const unsigned char kAreaCursor[];
extern const size_t kAreaCursor_size;
extern const unsigned char kFreehandCursor[];
extern const size_t kFreehandCursor_size;
extern const unsigned char kHandCursor[];
extern const size_t kHandCursor_size;
// The image viewer's toolbar, cursors and icons.
#define PVX_EMBEDDED(name)                \
    extern const unsigned char name[];    \
    extern const size_t name##_size;
// The macro writes the same pair of declarations for each name, pasting _size onto it, so
// kViewerToolbar gets kViewerToolbar_size.
PVX_EMBEDDED(kViewerToolbar)
PVX_EMBEDDED(kViewerLoupeCursor)
PVX_EMBEDDED(kViewerLoupeOutCursor)
PVX_EMBEDDED(kViewerLoupeLimitCursor)
PVX_EMBEDDED(kViewerRangeCursor)
PVX_EMBEDDED(kViewerIcon)
PVX_EMBEDDED(kViewerPrintIcon)
#undef PVX_EMBEDDED
extern const unsigned char kAboutPicture[];
extern const size_t kAboutPicture_size;
extern const unsigned char kNewFolderIcon[];
extern const size_t kNewFolderIcon_size;

namespace pvx_res_vpi {

// A function-local static is built once, on the first call, so the returned span stays valid after
// return. Cursor rows carry two more numbers: 15, 15 for the area, hand and range cursors, 8, 8
// for the loupes, and 1, 30 for freehand. The help page is not listed here; VelostraPIHelpPage
// serves it.
std::span<const ImageResource> Images()
{
    static const ImageResource images[] = {
        {IDB_TOOLBAR, kToolbarBitmap, kToolbarBitmap_size},
        {IDI_SIZEGRIP, kSizeGripIcon, kSizeGripIcon_size},
        {IDB_ANOTREE, kAnoTreeBitmap, kAnoTreeBitmap_size},
        {IDB_ANO_PLAY, kAnoPlayIcon, kAnoPlayIcon_size},
        {IDB_ANO_UP, kAnoUpIcon, kAnoUpIcon_size},
        {IDB_ANO_STOP, kAnoStopIcon, kAnoStopIcon_size},
        {IDB_ANO_RECORD, kAnoRecordIcon, kAnoRecordIcon_size},
        {IDCUR_AREA, kAreaCursor, kAreaCursor_size, 15, 15},
        {IDCUR_HAND, kHandCursor, kHandCursor_size, 15, 15},
        {IDCUR_FREEHAND, kFreehandCursor, kFreehandCursor_size, 1, 30},
        {1019, kViewerToolbar, kViewerToolbar_size},
        {2181, kViewerLoupeCursor, kViewerLoupeCursor_size, 8, 8},
        {2315, kViewerLoupeOutCursor, kViewerLoupeOutCursor_size, 8, 8},
        {2353, kViewerLoupeLimitCursor, kViewerLoupeLimitCursor_size, 8, 8},
        {2313, kViewerRangeCursor, kViewerRangeCursor_size, 15, 15},
        {4084, kViewerIcon, kViewerIcon_size},
        {130, kViewerPrintIcon, kViewerPrintIcon_size},
        {IDR_ABOUT_JPEG, kAboutPicture, kAboutPicture_size},
        {IDI_NEWFOLDER, kNewFolderIcon, kNewFolderIcon_size},
    };
    return images;
}

} // namespace pvx_res_vpi

// The module is built once, on the first call, from the string table and the four pvx_res_vpi
// tables. Every call returns the address of that one static object, which stays valid until exit.
const ResourceModule* VelostraPIResources()
{
    static const ResourceModule module{VelostraPIStrings(), pvx_res_vpi::Menus(), pvx_res_vpi::Accelerators(),
                                       pvx_res_vpi::Images(), pvx_res_vpi::Dialogs()};
    return &module;
}

// The help page's bytes are returned as a raw span, not through the image table.
std::span<const uint8_t> VelostraPIHelpPage()
{
    return {kHelpPage, kHelpPage_size};
}
