// Resource ids of VelostraPI, as the system's code numbers them.
#pragma once

#include "platform/system/WinTypes.h"

#include <cstdint>
#include <span>

struct ResourceModule;

// The document template: document string, menu and accelerator table.
constexpr UINT IDR_MAINFRAME = 129;
// The toolbar strip: 13 images of 24 x 24 on magenta.
constexpr UINT IDB_TOOLBAR = 179;
// The size grip drawn in the status bar's corner square (16 x 16).
constexpr UINT IDI_SIZEGRIP = 229;
// The annotation tree's icons by kind (sound, image): 24 x 24 on white.
constexpr UINT IDB_ANOTREE = 1016;
// The annotation editors' icon buttons (32 x 32 with transparency): play, up, stop, record.
constexpr UINT IDB_ANO_PLAY = 4067;
constexpr UINT IDB_ANO_UP = 4068;
constexpr UINT IDB_ANO_STOP = 4069;
constexpr UINT IDB_ANO_RECORD = 4070;
// The image pane's cursors (32 x 32): drawing an area, drawing freehand, the hand.
constexpr UINT IDCUR_AREA = 1067;
constexpr UINT IDCUR_HAND = 2109;
constexpr UINT IDCUR_FREEHAND = 2212;
// The About box's picture (JPEG, 400 x 260) and the folder dialog's new-folder icon (32 x 32).
constexpr UINT IDR_ABOUT_JPEG = 2003;
constexpr UINT IDI_NEWFOLDER = 4025;
constexpr UINT IDS_PRODUCT = 3;
constexpr UINT IDS_READONLY = 6253;

// The program's resource tables.
const ResourceModule* VelostraPIResources();
// The help page (HTML, UTF-8).
std::span<const uint8_t> VelostraPIHelpPage();
