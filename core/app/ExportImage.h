// Export of one picture to a file through the exporter plug-ins, with its EXIF block, colour
// profile and, for TIFF targets, the ".THM" thumbnail sidecar. The export never puts what was at
// the target at risk: it writes a temporary file beside the target (with the target's extension,
// so the same exporter takes it) and renames it over the target only once it is complete; a
// failed or cancelled export removes its temporary files and leaves the target as it was. A
// target the user cannot write is refused before anything is written. The exporter job runs
// under the progress window the caller hands in (`run`): the windows sit above this layer.
#pragma once

#include "media/plugins/ExportBlocks.h"
#include "platform/system/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CImageBuffer;
class ProfileChoice;
class QWidget;

struct ExportImageOptions {
    int lightSource = -1;   // the EXIF light source to write (-1: the source's)
    int index = 1;          // "index/count" in the progress message
    int count = 1;
    bool showBar = true;
    UINT messageId = 0;     // a fixed progress message instead (0: none)
};

// The blocks handed to the exporter besides the pixels.
struct ExportBlocks {
    std::vector<uint8_t> exif;
    std::vector<uint8_t> icc;
    std::vector<uint8_t> tags;
};

// Builds the EXIF block (from the source file's EXIF data), the profile block (from the
// profile choice) and the TIFF tags (from the source file), then ExportViaTempFile. 0 on
// success, 1 on failure (already reported to the user).
int ExportImageFile(QWidget* owner, ExportRunner run, CImageBuffer& picture, const ProfileChoice& profile, const std::string& sourcePath,
                    const std::string& targetPath, const ExportImageOptions& options = {});
// Refuses a target the user cannot write (message 6274); writes the export into a temporary
// file beside the target, renames it over the target and then writes the sidecar of a TIFF
// target. 0 on success, 1 on failure; a target that could not be replaced is reported with
// message 6248.
int ExportViaTempFile(QWidget* owner, ExportRunner run, CImageBuffer& picture, const ExportBlocks& blocks, const std::string& targetPath,
                      const ExportImageOptions& options = {});
// Writes a new file at `path` through `run`; ExportViaTempFile gives it a temporary path. On
// failure the partly written file is removed. 0 on success, 1 on failure.
int ExportImage(QWidget* owner, ExportRunner run, CImageBuffer& picture, const ExportBlocks& blocks, const std::string& path,
                const ExportImageOptions& options = {});
