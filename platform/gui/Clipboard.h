// Clipboard and drag and drop over QMimeData: DIBs travel as images, file lists as
// text/uri-list, and the system's registered formats as MIME types named after them
// ("application/x-<name>"). Format numbers stay as the system's code uses them.
#pragma once

#include "platform/gui/DibPaint.h"
#include "platform/system/WinTypes.h"

#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;

// A process-wide number (0xC000 upwards) for a format name; the same name (any letter case)
// gives the same number. 0 for an empty name.
UINT RegisterClipboardFormat(std::string_view name);
// The MIME type that carries a format; "" for formats we do not carry.
std::string GetClipboardFormatMime(UINT format);

bool IsFormatAvailable(const QMimeData* data, UINT format);
bool IsClipboardFormatAvailable(UINT format);

// New data objects (the caller hands them to the clipboard or a drag); null when empty.
QMimeData* MakeDibMimeData(const DibView& dib);
QMimeData* MakeFileListMimeData(const std::vector<std::string>& paths);
// Puts data on the clipboard, which takes it; false without a clipboard.
bool SetClipboardMimeData(QMimeData* data);
// The clipboard's current data, or null.
const QMimeData* GetClipboardMimeData();

// The image of a data object (null image when it has none).
QImage GetMimeImage(const QMimeData* data);
// The local files of a data object: text/uri-list first, else a DROPFILES block in the
// format registered under pathListFormat (0: none).
std::vector<std::string> GetMimeFileList(const QMimeData* data, UINT pathListFormat = 0);
// Reads a DROPFILES block (20-byte header, then NUL-terminated names ending in an empty one;
// UTF-16 when the wide flag is set, else code page 932). Stops at the block's end.
std::vector<std::string> ReadDropFilesBlock(std::span<const uint8_t> block);
// Writes a wide DROPFILES block for the names (UTF-8 in).
std::vector<uint8_t> MakeDropFilesBlock(const std::vector<std::string>& paths);
