// CImageBuffer: the system's in-memory picture. Pixels live on the heap, in a page-file
// mapping or in a temporary file (storage modes 0, 1, 2); rows are reached through
// GetRowPointer, which honours the bottom-up flag. Also holds the picture's raw stream, the
// small self-describing form annotation thumbnails are archived in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "media/image/ImageType.h"
#include "media/image/MappedBlock.h"
#include "media/image/TempFileBlock.h"
#include "platform/system/WinTypes.h"

class CArchive;
class CFile;

enum ImageStorageMode : int32_t {
    kStorageHeap = 0,
    kStorageMapping = 1,
    kStorageTempFile = 2,
};

enum ResampleMethod : int32_t {
    kResampleAverage = 0,
    kResampleBicubic = 1,
};

class CImageBuffer {
public:
    CImageBuffer() = default;
    // A copy of the whole source (its mode, type, flags, palette, resolution and quality); empty
    // when it is invalid.
    CImageBuffer(const CImageBuffer& other);
    CImageBuffer& operator=(const CImageBuffer&) = delete;
    virtual ~CImageBuffer();

    // Bytes of one stored row: padded to 32-bit words unless packed. 5-5-5 pixels count as
    // 16 bits. Negative when the size is not representable (the caller fails then).
    static int64_t CalcStride(int64_t width, int bitsPerPixel, bool packed);

    // Frees the buffer and makes a new picture. Fails (FALSE, buffer invalid) for an unknown
    // type, a non-positive size, or a stride or image size above INT32_MAX bytes.
    BOOL Create(int mode, SIZE size, ImageType type, int bottomUp = 1, const void* pixels = nullptr,
                const RGBQUAD* palette = nullptr, float dpiX = 96.0f, float dpiY = 96.0f,
                int quality = 100, int packed = 0);
    void Free();
    BOOL IsValid() const;

    // Row y in image order (0 = top); null when invalid, out of range or the block fails.
    // In the temporary-file mode the pointer is valid until the next row is asked for.
    uint8_t* GetRowPointer(int y) const;
    // The whole pixel block, or null (always null in the temporary-file mode).
    uint8_t* GetBits() const;
    int64_t GetImageSize() const { return static_cast<int64_t>(m_stride) * m_height; }
    int GetPaletteSize() const { return GetImageTypePaletteSize(m_type); }
    int GetColorCount() const { return IsValid() ? GetPaletteSize() : 0; }
    // Copies min(n, palette size) entries; returns how many (0 without a palette).
    int GetPalette(RGBQUAD* out, int n) const;
    const RGBQUAD* GetPaletteData() const { return m_palette.empty() ? nullptr : m_palette.data(); }
    RGBQUAD* GetPaletteData() { return m_palette.empty() ? nullptr : m_palette.data(); }
    // False without a palette or with one that was never filled (all entries black): such
    // index images are shown as a grey ramp.
    bool HasUsablePalette() const;
    void GetResolution(float& x, float& y) const { x = m_dpiX; y = m_dpiY; }
    void SetResolution(float x, float y) { m_dpiX = x; m_dpiY = y; }

    int GetStorageMode() const { return m_mode; }
    ImageType GetImageType() const { return m_type; }
    int GetBottomUp() const { return m_bottomUp; }
    int GetBitsPerSample() const { return m_bitsPerSample; }
    int GetChannels() const { return m_channels; }
    int GetBytesPerPixel() const { return m_bytesPerPixel; }
    int GetBitsPerPixel() const { return GetImageTypePixelBits(m_type); }
    int GetStride() const { return m_stride; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    SIZE GetSize() const { return SIZE{m_width, m_height}; }
    int GetQuality() const { return m_quality; }
    void SetQuality(int q) { m_quality = q; }
    int GetPacked() const { return m_packed; }
    MappingHandle GetMappingHandle() const { return m_mapped.GetHandle(); }
    // The handle for a view of the pixels in this process, with the token the view keeps (see
    // CMappedBlock::GetHandle).
    MappingHandle GetMappingHandle(std::shared_ptr<const void>& token) const { return m_mapped.GetHandle(token); }
    CTempFileBlock& GetTempFileBlock() { return m_tempFile; }

    // A new buffer of the rectangle's part of the source (cut to the source; FALSE when
    // nothing is left), in the source's mode, type and flags, with its palette.
    BOOL CreateFromRect(const CImageBuffer& source, RECT rect);
    // Copies this picture into the destination at (rect.left, rect.top); the rectangle must lie
    // inside the destination and the types agree.
    BOOL CopyToRect(CImageBuffer& destination, RECT rect) const;
    void Fill(BYTE value);
    // Takes over the other's picture and storage; the other is left empty.
    void Attach(CImageBuffer& other);

    void Rotate(int degrees);
    BOOL ConvertToBitCount(int bits);
    BOOL ResizeTo(SIZE size, int method);
    BOOL ScaleToFit(SIZE size, int method);
    // Resamples this picture into the destination's size; throws CMemoryException when a whole
    // block is missing or the resampler fails.
    void Resample(CImageBuffer& destination, int method) const;

    // The raw stream (64-byte header, palette, pixels), little-endian.
    BOOL SaveRaw(CFile& file) const;
    // Reads a raw stream; throws CUserException for a damaged or inconsistent stream.
    void LoadRaw(CFile& file, int mode, int packed);
    // The length of the raw stream the bytes begin with, as its header and its two counts give
    // it, whether or not its picture could be loaded; nullopt when they begin none (a header
    // short or of another text, a count missing or below 0).
    static std::optional<uint64_t> RawStreamLength(std::span<const uint8_t> bytes);
    // The archive form: int32 n and n bytes of raw stream, read back into plain memory. FALSE on
    // error or for an empty buffer.
    BOOL Serialize(CArchive& ar);

    // Calls fn(y, row) for every row in storage order (the order GetBits shows them).
    template <typename Fn>
    bool ForEachStoredRow(Fn&& fn) const
    {
        for (int s = 0; s < m_height; ++s) {
            int y = m_bottomUp == 1 ? m_height - 1 - s : s;
            uint8_t* row = GetRowPointer(y);
            if (!row)
                return false;
            fn(s, row);
        }
        return true;
    }

private:
    BOOL SetFormat(int mode, SIZE size, ImageType type, int bottomUp, int packed);
    BOOL Allocate(const void* pixels, const RGBQUAD* palette);
    void LoadRawStream(CFile& file, int mode, int packed);

    int32_t m_mode = kStorageHeap;
    CTempFileBlock m_tempFile;
    CMappedBlock m_mapped;
    struct FreeDeleter { void operator()(uint8_t* p) const; };
    std::unique_ptr<uint8_t, FreeDeleter> m_heap;
    std::vector<RGBQUAD> m_palette;
    ImageType m_type = kImageTypeNone;
    int32_t m_bottomUp = 1;
    int32_t m_bitsPerSample = 0;
    int32_t m_bytesPerPixel = 0;
    int32_t m_channels = 0;
    int32_t m_stride = 0;
    float m_dpiX = 96.0f;
    float m_dpiY = 96.0f;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_quality = 100;
    int32_t m_packed = 0;
};
