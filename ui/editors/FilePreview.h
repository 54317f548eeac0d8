// A small picture of a file for the image editor's preview: the first of four sources that
// works. TIFF and camera raw files: the ".THM" sidecar beside them; JPEG, TIFF and raw files:
// the EXIF thumbnail; any file the importers read: the picture fitted into the preview size;
// otherwise the file's icon.
#pragma once

#include "platform/system/WinTypes.h"

#include <string>

class CDib;

enum class PreviewSource { None, Sidecar, ExifThumbnail, Importer, Icon };

constexpr SIZE kDefaultPreviewSize{160, 120};

// `importerPattern` is the importers' search pattern (the program's own when empty).
PreviewSource MakeFilePreview(const std::string& path, CDib& out, SIZE size = kDefaultPreviewSize,
                              const std::string& importerPattern = {});
