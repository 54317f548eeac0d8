// libtiff over a file descriptor the plug-in opened itself (client procedures), with libtiff's
// messages kept inside the call instead of going to the process's global handlers. Shared by
// TIFF.GIM and TIFF.GEX.
#pragma once

#include <tiffio.h>

namespace tiffclient {

// mode "r" or "w"; the descriptor stays the caller's: TIFFClose does not close it. Null when
// libtiff refuses the file.
TIFF* Open(int fd, const char* mode, const char* name);

} // namespace tiffclient
