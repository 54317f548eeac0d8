/*
 * Sorts the names a drag carries into message documents and pictures. Names come from the
 * file-drop format when the data offers it, else from the family's registered path-list format.
 * Each name is then tested by kind, the document test first.
 */
#include "ui/panes/DroppedFiles.h"

#include "core/AppSettings.h"
#include "media/util/PathUtils.h"
#include "media/window/ShellHelpers.h"
#include "platform/gui/Clipboard.h"

#include <algorithm>

DroppedFiles CountDroppedFiles(const QMimeData* data)
{
    DroppedFiles files;
    // A null data gives the empty result, with both counts 0.
    if (!data)
        return files;
    if (IsFormatAvailable(data, CF_HDROP)) {
        GetDroppedFiles(data, files.names);
    } else {
        // The other programs of the family drag path lists in their own format, known to the
        // drag data by its name.
        const std::string_view pathList = kClipboardFormatNames[size_t(ClipboardFormat::PathList)];
        files.names = GetMimeFileList(data, RegisterClipboardFormat(pathList));
        for (std::string& name : files.names)
            name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    }
    // A name that passes no test stays only in names. Since the document test runs first, no name
    // lands in both lists.
    for (const std::string& name : files.names) {
        if (IsPVXFile(name))
            files.documentNames.push_back(name);
        else if (IsJpegFile(name) || IsTiffFile(name) || IsBmpFile(name))
            files.imageNames.push_back(name);
    }
    files.documents = int(files.documentNames.size());
    files.images = int(files.imageNames.size());
    return files;
}
