// Pictures of files that no importer takes, made with Qt: BMP files through QImageReader (in
// place of the platform's loader), text files drawn as text, files of a format Qt reads
// rendered into a picture (in place of OLE rendering), and otherwise the file's icon.
#pragma once

#include "media/image/Dib.h"
#include "platform/system/WinTypes.h"

#include <string>

class QIcon;

// A file of a picture format that could not be rendered (kImportErrRender).
struct ImportRenderError {};
// A picture surface that could not be made (kImportErrResource).
struct ImportResourceError {};

class CImporterFallback {
public:
    // The BMP file as a 24-bit picture; false when Qt cannot read it.
    static bool LoadBmp(const std::string& path, CDib& picture);
    // The file's first 65,535 bytes drawn as text into a 1-bit white picture of the rectangle's
    // size (300 x 300 without one). Throws CFileException when the file can't be read.
    static void DrawText(const std::string& path, const RECT* rect, CDib& picture);
    // The file rendered into a 24-bit picture of its own size, or (fit-to-rectangle types with a
    // rectangle) scaled into one of the rectangle's size. False when Qt does not know the
    // format; throws ImportRenderError when a file of a known format can't be read.
    static bool Render(const std::string& path, const RECT* rect, bool fitToRect, CDib& picture);
    // The file's icon drawn at (0, 0) into an 8-bit white 32 x 32 picture.
    static void DrawIcon(const std::string& path, CDib& picture);
    // The same for a given icon; one that draws nothing (a theme without a picture for the
    // type) gives the generic file icon instead.
    static void DrawIcon(const QIcon& icon, CDib& picture);
};
