// The writing side of the EXIF data: a copy of the entries a CExifData read from an export's
// source, edited into an export-ready set (PrepareForExport) and serialised little-endian
// (WriteExif), either as the payload of a JPEG APP1 segment with a JPEG thumbnail, or as a bare
// Exif IFD for a TIFF target.
#pragma once

#include "media/exif/ExifData.h"

#include <cstdint>
#include <span>
#include <vector>

// One entry as the writer holds it: values always little-endian, whatever the source was.
struct ExifExportEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    int16_t chain = 0; // position in the main IFD chain; 0 for every sub-IFD
    int16_t kind = 0;  // exif::IfdKind
    std::vector<uint8_t> value;
};

class CExifWriter {
public:
    CExifWriter() = default;
    // Copies the source's entries, turning every value into little-endian by its type.
    // Entries of an unknown type and IFDs past IFD1 are left out.
    explicit CExifWriter(const CExifData& source);

    std::vector<ExifExportEntry>& Entries() { return m_entries; }
    const std::vector<ExifExportEntry>& Entries() const { return m_entries; }
    ExifExportEntry* Find(uint16_t tag, int chain, int kind);
    const ExifExportEntry* Find(uint16_t tag, int chain, int kind) const;
    // A new zero-valued entry of the IFD (chain, kind).
    ExifExportEntry& Insert(int chain, int kind, uint16_t tag, uint16_t type, uint32_t count);
    void Remove(uint16_t tag, int chain, int kind);

    // Stores a number at an element by the entry's type (ASCII, BYTE, UNDEFINED: a byte;
    // SHORT, SSHORT: 16 bits; LONG, SLONG: 32 bits); a negative index stores into every
    // element, and for ASCII leaves the last one NUL. Other types are not set.
    static void SetValue(ExifExportEntry& entry, int index, uint32_t value);
    // Numerator and denominator, for RATIONAL and SRATIONAL entries only.
    static void SetRational(ExifExportEntry& entry, int index, uint32_t numerator, uint32_t denominator);

    // Edits the entries for a JPEG (tiffForm false) or TIFF target: the removal and addition
    // tables, versions, dimensions, the light source (when not negative) and, for a JPEG
    // target with a thumbnail, IFD1.
    void PrepareForExport(uint32_t thumbnailLength, int width, int height, bool tiffForm, int lightSource);
    // Serialises the entries: "Exif\0\0" and a TIFF structure with the thumbnail for a JPEG
    // target, the Exif IFD alone for a TIFF target. Empty when there are no entries.
    std::vector<uint8_t> WriteExif(std::span<const uint8_t> thumbnail, bool tiffForm) const;

    // PrepareForExport and WriteExif on a copy of the entries. A JPEG-form block must fit one
    // APP1 segment: past the limit the thumbnail is dropped, then the maker note, and then
    // the block is empty.
    std::vector<uint8_t> BuildExport(std::span<const uint8_t> thumbnail, int width, int height,
                                     bool tiffForm, int lightSource) const;

private:
    std::vector<ExifExportEntry> m_entries;
};
