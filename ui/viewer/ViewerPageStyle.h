// The image viewer's page style: what its print dialog chooses and its page drawing follows.
#pragma once

#include "platform/system/WinTypes.h"

struct ViewerPageStyle {
    int sizeMode = 1;       // 1: at the print resolution, 0: fitted to the paper
    int showInfo = 1;       // 1: the caption names the picture, its date and size; 0: its name
    LOGFONTA font{};        // the caption's font as made for the screen
    int screenDpi = 96;     // the resolution of the print sizes below
    int pictureWidth = 0;   // the picture as shown (turned), in pixels
    int pictureHeight = 0;
    int printDpi = 96;      // dots per inch of the picture on paper
    int printWidth = 1024;  // the printed size in pixels of screenDpi
    int printHeight = 768;
};

// The face of the caption's font, and its size in tenths of a point.
inline constexpr UINT kViewerPrintFaceString = 6267;
inline constexpr int kViewerPrintPointSize = 80;
