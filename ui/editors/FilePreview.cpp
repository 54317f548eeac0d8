/*
 * Builds a small preview picture for a file by trying up to four sources in turn and reporting
 * which one filled `out`. KindOf sorts the file by its extension, and the kind decides which
 * sources are tried: a JPEG sidecar for TIFF and raw files, then the EXIF thumbnail for JPEG, TIFF
 * and raw files, then the importers for any file, then the file's icon. Each From helper reports
 * success as a bool. MakeFilePreview clears `out` before the importer and icon attempts, so a
 * picture left by a failed source is not passed on.
 */
#include "ui/editors/FilePreview.h"

#include "core/format/AnoImageCodec.h"
#include "core/AppSettings.h"
#include "media/image/Dib.h"
#include "media/image/DibConvert.h"
#include "media/exif/ExifData.h"
#include "media/image/ImageBuffer.h"
#include "media/plugins/ImporterHost.h"
#include "media/jpeg/JpegService.h"
#include "media/util/PathUtils.h"
#include "media/draw/ImporterFallback.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

enum class FileKind { Jpeg, Tiff, Raw, Other };

// Sidecars are small JPEG pictures; anything far larger is not one.
constexpr std::streamoff kMaxSidecarBytes = 16 * 1024 * 1024;

FileKind KindOf(const std::string& path)
{
    std::string ext;
    GetFileExt(path, ext);
    // The extension is upper-cased so that "jpg" and "Jpg" match too; the cast to unsigned char
    // keeps toupper defined for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    if (ext == "JPEG" || ext == "JPE" || ext == "JFIF" || ext == "JPG")
        return FileKind::Jpeg;
    if (ext == "TIFF" || ext == "TIF")
        return FileKind::Tiff;
    if (ext == "ZRW")
        return FileKind::Raw;
    return FileKind::Other;
}

bool FromSidecar(const std::string& path, CDib& out)
{
    // Opening at the end (ate) lets tellg report the file size without a separate seek.
    std::ifstream in(GetThumbnailSidecarPath(path), std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    // Empty files and files over 16 MiB are turned away before the buffer is allocated.
    if (size <= 0 || size > kMaxSidecarBytes)
        return false;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return false;
    // A throwing decoder may leave `out` half built, so it is destroyed before reporting failure.
    try {
        return JpegToDib(bytes, out) != FALSE;
    } catch (...) {
        out.Destroy();
        return false;
    }
}

bool FromExif(const std::string& path, FileKind kind, CDib& out)
{
    // The caller never passes Other, so every kind that reaches here is JPEG, TIFF or raw.
    const int mode = kind == FileKind::Jpeg ? kExifSourceJpeg : kind == FileKind::Tiff ? kExifSourceTiff : kExifSourceRaw;
    CExifData exif;
    if (exif.ReadFile(path, mode) != 0)
        return false;
    return exif.GetThumbnail(out);
}

bool FromImporter(const std::string& path, SIZE size, const std::string& pattern, CDib& out)
{
    // An empty pattern falls back to the program's own importer pattern.
    CImporterHost host(pattern.empty() ? MakeImporterPattern().c_str() : pattern.c_str());
    CImageBuffer picture;
    if (!host.LoadRawImageNoThrow(path, picture, nullptr, nullptr, INFINITE))
        return false;
    CImageBuffer colour;
    if (!ConvertImageToBgr24(picture, colour))
        return false;
    // The decoded original is freed once converted, so only the 24-bit copy is held while fitting.
    picture.Free();
    colour.SetResolution(96.0f, 96.0f);
    // Both the fit to `size` and the DIB creation must succeed, in that order.
    return FitPicture(colour, size) && CreateDibFromImage(colour, out);
}

} // namespace

PreviewSource MakeFilePreview(const std::string& path, CDib& out, SIZE size, const std::string& importerPattern)
{
    // Cleared first, so a stale picture never survives a call that returns None.
    out.Destroy();
    const FileKind kind = KindOf(path);
    // Only TIFF and raw files (".ZRW" counts as raw) look for a sidecar; JPEGs go straight to
    // EXIF.
    if ((kind == FileKind::Tiff || kind == FileKind::Raw) && FromSidecar(path, out))
        return PreviewSource::Sidecar;
    if (kind != FileKind::Other && FromExif(path, kind, out))
        return PreviewSource::ExifThumbnail;
    // The EXIF attempt may have left a partial picture; the importer must start from an empty one.
    out.Destroy();
    try {
        if (FromImporter(path, size, importerPattern, out))
            return PreviewSource::Importer;
    } catch (...) {
        // Memory ran short for a large picture: the icon will do.
    }
    out.Destroy();
    try {
        CImporterFallback::DrawIcon(path, out);
        return PreviewSource::Icon;
    } catch (...) {
        // Even the icon failed: `out` is left empty and None tells the caller there is nothing to
        // show.
        out.Destroy();
        return PreviewSource::None;
    }
}
