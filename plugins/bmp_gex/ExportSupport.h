// What the three exporters (BMP.GEX, TIFF.GEX, JPEG.GEX) share: the target file, written so
// that a failure leaves nothing behind; the pixel rows from memory, a mapping or a temporary
// file; and the reverse type rule.
#pragma once

#include "plugins/ImagePlugin.h"
#include "platform/system/FileMapping.h"

#include <cstdint>
#include <string>
#include <vector>

namespace exportsupport {

// Supplied by each exporter; ExportEntries.cpp builds the exported entry points on them.
ImageStatus WriteImage(const ImageExportArgs& a);
int32_t Accepts(int32_t imageType);
extern const int32_t kExFormJfif; // the JFIF flag of the 15-argument ImageExportExProc
extern const char kFormatName[];
extern const ExtInfoRecord kExtensions[]; // without dots, as ExportExtProc gives them
extern const size_t kExtensionCount;

// ImageType from (channels, bits per sample) for callers that pass type 0.
int32_t TypeFromLayout(int32_t channels, int32_t bitsPerSample);

// The palette of `entries` BGRX entries, or null when there is none or it was never filled
// (every entry black): such pictures are grey levels.
const uint8_t* UsablePalette(const void* palette, int entries);

// The target file: any existing file is removed and a new one created exclusively (a name
// that is taken again, by a link or anything else, fails). Unless Commit succeeds, the
// destructor removes whatever was written.
class TargetFile {
public:
    TargetFile() = default;
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    bool Create(const char* path);
    int Fd() const { return m_fd; }
    // Writes through a buffer; false once any write failed.
    bool Write(const void* bytes, size_t n);
    // Flushes and closes; false when anything on the way failed (a full disk).
    bool Commit();

private:
    bool Flush();

    int m_fd = -1;
    std::string m_path;
    std::vector<uint8_t> m_buffer;
    bool m_failed = false;
    bool m_committed = false;
};

// Rows of the caller's pixel block, in picture order (0 = top). A pixel pointer wins over a
// mapping, a mapping over a temporary file, as the exporter interface orders them.
class RowSource {
public:
    RowSource(const void* pixels, MappingHandle mapping, int tempFile, uint64_t size,
              int64_t stride, int32_t height, int32_t bottomUp);
    bool Valid() const;
    // `length` bytes of picture row y (at most the stride); null when the source cannot
    // deliver them.
    const uint8_t* Row(int32_t y, uint64_t length);

private:
    const uint8_t* m_pixels;
    MappingHandle m_mapping;
    int m_file;
    uint64_t m_size;
    int64_t m_stride;
    int32_t m_height;
    int32_t m_bottomUp;
    MappedView m_view;
    std::vector<uint8_t> m_buffer;
};

} // namespace exportsupport
