// CDib: the system's device-independent bitmap: a 40-byte header, a colour table (or, for 16-bit
// bit-field DIBs, three channel masks) and bottom-up rows padded to 32 bits, with the logical
// palette built from its colour table. What the windows draw (media/draw), what the clipboard
// and OLE data sources hand out as packed DIBs, what EXIF thumbnails decode into.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "media/image/ImageType.h"
#include "platform/system/FileMapping.h"
#include "platform/system/GlobalMemory.h"
#include "platform/system/WinTypes.h"

class CFile;

constexpr COLORREF kDibNoPixel = 0xFFFFFFFFu; // GetPixel outside the bitmap

class CDib {
public:
    CDib() = default;

    // A new DIB of 1, 4, 8, 24 or 32 bits: 3779 pixels per metre, the given colour table or the
    // stock one of its size, the given bits or every pixel in the fill colour.
    BOOL Create(SIZE size, int bitCount, const void* bits = nullptr, const RGBQUAD* colors = nullptr,
                COLORREF fill = RGB(255, 255, 255));
    // A DIB from its parts as a file or a plug-in gives them (1, 4, 8, 16, 24 or 32 bits;
    // 16 bits with BI_RGB or BI_BITFIELDS masks). Every size is checked against what is given.
    BOOL CreateFromParts(const BITMAPINFOHEADER& header, const void* colors, size_t colorBytes,
                         const void* bits, size_t bitsBytes);
    // The same for a caller that writes every row in place (no second copy of a large picture,
    // and no clearing first): each row's bytes up to its last whole pixel are left to the
    // caller, the rest of the row (a part pixel, the padding) is zeroed.
    BOOL CreateForRows(const BITMAPINFOHEADER& header, const void* colors, size_t colorBytes);
    // A DIB whose rows are the first bytes of a page-file mapping that holds them laid out as
    // this header says, without a copy: the DIB sees the mapping's pages until it writes one,
    // and a page it writes becomes its own (the mapping never sees the write). The DIB keeps
    // the pages alive after the mapping's handle and every other view of it are gone, and keeps
    // the owner's token (CMappedBlock::GetHandle) as long as it sees them. FALSE (DIB empty)
    // when the mapping is too small or cannot be viewed.
    BOOL CreateOnMapping(const BITMAPINFOHEADER& header, const void* colors, size_t colorBytes,
                         MappingHandle mapping, std::shared_ptr<const void> token = {});
    // A packed DIB (header, table or masks, bits) in a global block.
    BOOL CreateFromGlobal(HGLOBAL packed);
    // Takes over the other DIB (header, colour table or masks, bits), which is left empty, and
    // builds the palette again from the colour table.
    BOOL Attach(CDib& other);
    // The program's bitmap resource `id`, a BMP file as the platform's bitmap resources are;
    // FALSE when there is none or it cannot be read.
    BOOL LoadResource(UINT id);
    // The source rectangle of `source` drawn into a new DIB of the destination rectangle's size,
    // stretched by nearest pixels; bitCount 0 keeps the source's (other counts: 24 or 32).
    BOOL CreateFromRect(const CDib& source, RECT destination, RECT sourceRect, int bitCount = 0);
    void Destroy();

    BOOL IsValid() const { return !m_bits.empty(); }
    static BOOL IsValid(const CDib* dib) { return dib && dib->IsValid(); }
    int GetBitCount() const { return m_header.biBitCount; }
    int GetChannels() const;
    int GetSampleBits() const;
    int GetStride() const { return m_stride; }
    uint8_t* GetBits() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const uint8_t* GetBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    size_t GetBitsSize() const { return m_bits.size(); }
    BOOL HasBits() const { return IsValid(); }
    // TRUE while the bits are a view of a mapping (CreateOnMapping), not bytes of its own.
    BOOL IsMappingView() const { return m_bits.IsView(); }
    BOOL HasColorTable() const { return !m_colors.empty() && m_header.biCompression != BI_BITFIELDS; }
    const RGBQUAD* GetColorTable() const { return HasColorTable() ? m_colors.data() : nullptr; }
    int GetColorTableSize() const { return HasColorTable() ? static_cast<int>(m_colors.size()) : 0; }
    // The colour table, or the three masks of a bit-field DIB, as stored after the header.
    const std::vector<RGBQUAD>& GetColorData() const { return m_colors; }
    const BITMAPINFOHEADER& GetHeader() const { return m_header; }
    SIZE GetSize() const { return SIZE{m_header.biWidth, m_header.biHeight}; }
    ImageType GetImageType() const;
    // The logical palette built from the colour table (empty without one).
    const std::vector<RGBQUAD>& GetPalette() const { return m_palette; }

    // Row y of the picture (0 = top).
    uint8_t* GetRow(int y) { return m_bits.data() + static_cast<size_t>(m_header.biHeight - 1 - y) * m_stride; }
    const uint8_t* GetRow(int y) const { return m_bits.data() + static_cast<size_t>(m_header.biHeight - 1 - y) * m_stride; }
    // The pixel's colour; kDibNoPixel outside the bitmap.
    COLORREF GetPixel(int x, int y) const;
    // Sets a palette index in 1- and 8-bit DIBs; other DIBs and outside positions are ignored.
    void SetPixel(int x, int y, int index);

    // The packed form (header, table or masks, bits; no file header) with dpi x 39.37 pixels
    // per metre. FALSE on error.
    BOOL Write(CFile& file, float dpi = 96.0f) const;
    BOOL Read(CFile& file);
    // The packed form at 96 dpi in a new moveable global block; null on failure.
    HGLOBAL CopyToGlobal() const;

    // Turns the picture by whole degrees (the image buffer's kernels); 0 and 360 change nothing.
    BOOL Rotate(int degrees);
    // Floyd-Steinberg diffusion onto the application palette (an 8-bit DIB).
    BOOL ConvertToAppPalette(CDib& out) const;
    // Diffusion onto black and white (a 1-bit DIB).
    BOOL ConvertToMonochrome(CDib& out) const;
    // Scaled 24-bit copies (bicubic, bilinear).
    BOOL StretchBicubic(CDib& out, SIZE size) const;
    BOOL StretchAverage(CDib& out, SIZE size) const;
    // Blends the source's pixels into this 24-bit DIB inside the rectangle: where the weight DIB
    // (read at the rectangle's offset plus `offset`) has a pixel, channel i becomes
    // BlendChannel(source, this, weight channel i).
    BOOL BlendFrom(const CDib& source, RECT rect, const CDib& weight, POINT offset);

    // One row of the picture as 16.16 fixed-point R, G, B triples (0..255 << 16).
    void ExpandRowToRgb(int storedRow, int32_t* out) const;
    // One row as 16.16 grey (the mean of R, G and B).
    void ExpandRowToGrey(int storedRow, int32_t* out) const;

private:
    // A BMP file in memory: the file header, an information header of 40 bytes or more, the
    // colour table or masks, and plain bottom-up rows where the file header says.
    BOOL CreateFromBmpFile(std::span<const uint8_t> file);
    // A mapping's pages for the rows, with the token of their owner.
    struct Pages {
        MappedView view;
        std::shared_ptr<const void> token;
    };
    // Rows zeroed unless the caller fills them all (`zeroRows` false), or the given pages.
    BOOL Allocate(const BITMAPINFOHEADER& header, const RGBQUAD* colors, int colorCount, bool zeroRows = true,
                  Pages* pages = nullptr);
    // Allocate after the checks of CreateFromParts, the rows left for the caller to fill (or the
    // given pages).
    BOOL AllocateFromParts(const BITMAPINFOHEADER& header, const void* colors, size_t colorBytes,
                           Pages* pages = nullptr);
    void BuildPalette();
    COLORREF StoredPixel(int x, int storedRow) const;
    void SetPixelIndex(int x, int y, int index);
    BOOL Stretch(CDib& out, SIZE size, bool bicubic) const;

    // Leaves the bytes a resize adds uninitialised, so rows written next are not cleared first
    // (a 3840 x 3840 picture is 44 MB).
    template <class T>
    struct UninitialisedAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = UninitialisedAllocator<U>;
        };
        UninitialisedAllocator() = default;
        template <class U>
        UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
        {
        }
        template <class U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };

    // The pixel block: bytes of its own, or a copy-on-write view of a picture's mapping (see
    // CreateOnMapping). A copy always has bytes of its own.
    class Bits {
    public:
        Bits() = default;
        Bits(const Bits& other) : m_own(other.data(), other.data() + other.size()) {}
        Bits& operator=(const Bits& other)
        {
            if (this != &other) {
                std::vector<uint8_t, UninitialisedAllocator<uint8_t>> copy(other.data(), other.data() + other.size());
                clear();
                m_own = std::move(copy);
            }
            return *this;
        }
        Bits(Bits&& other) noexcept
            : m_own(std::move(other.m_own)), m_view(std::move(other.m_view)),
              m_viewSize(std::exchange(other.m_viewSize, 0)), m_token(std::move(other.m_token))
        {
        }
        Bits& operator=(Bits&& other) noexcept
        {
            if (this != &other) {
                clear();
                m_own = std::move(other.m_own);
                m_view = std::move(other.m_view);
                m_viewSize = std::exchange(other.m_viewSize, 0);
                m_token = std::move(other.m_token);
            }
            return *this;
        }
        // The view goes before the token that says it is there.
        ~Bits() { clear(); }

        uint8_t* data() { return m_view ? m_view.Data() : m_own.data(); }
        const uint8_t* data() const { return m_view ? m_view.Data() : m_own.data(); }
        size_t size() const { return m_view ? m_viewSize : m_own.size(); }
        bool empty() const { return size() == 0; }
        bool IsView() const { return static_cast<bool>(m_view); }
        // Empties the bits; a block of its own is kept for the next picture.
        void clear()
        {
            m_view.Unmap();
            m_viewSize = 0;
            m_token.reset();
            m_own.clear();
        }
        void assign(size_t n, uint8_t value)
        {
            clear();
            m_own.assign(n, value);
        }
        void resize(size_t n)
        {
            clear();
            m_own.resize(n);
        }
        // The first n bytes of the view become the bits; a block of its own is given back.
        void SetView(MappedView view, size_t n, std::shared_ptr<const void> token)
        {
            clear();
            m_own = {};
            m_view = std::move(view);
            m_viewSize = n;
            m_token = std::move(token);
        }

    private:
        std::vector<uint8_t, UninitialisedAllocator<uint8_t>> m_own;
        MappedView m_view;
        size_t m_viewSize = 0;
        std::shared_ptr<const void> m_token;
    };

    BITMAPINFOHEADER m_header{};
    std::vector<RGBQUAD> m_colors;
    std::vector<RGBQUAD> m_palette;
    Bits m_bits;
    int m_stride = 0;
};

// Row bytes of a DIB: ((width x bits + 31) / 32) x 4 with 15 bits counted as 16; -1 when too large.
int64_t DibRowBytes(int64_t width, int bitCount);
