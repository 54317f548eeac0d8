// The picture as the screen shows it: scaled by nearest pixels into tiles of 32-bit screen
// pixels, kept (least recently used first out) so that a repaint after scrolling or a
// marching-ants step copies pixels instead of scaling and converting them again.
//
// Display pixel d shows picture pixel floor(d x den / num); picture pixel i starts at
// display pixel ceil(i x num / den). The image control maps its coordinates the same way, so
// what is drawn is exactly what the hit tests see.
#pragma once

#include "platform/system/WinTypes.h"

#include <QImage>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CDib;
class QPainter;
class QRegion;

class CDibTileCache {
public:
    struct Scale {
        int64_t numX = 1;
        int64_t denX = 1;
        int64_t numY = 1;
        int64_t denY = 1;
        friend bool operator==(const Scale&, const Scale&) = default;
    };
    static constexpr int kTileSize = 256;

    explicit CDibTileCache(size_t budgetBytes = size_t(64) << 20);

    // Drops every tile (the picture's pixels changed).
    void Clear();
    // Paints the part (display pixels; (0, 0) is the picture's top-left corner) of the picture
    // scaled, with the part's top-left at `at` in the painter's coordinates. The DIB's pixel
    // (0, 0) stands for picture pixel `origin` (a copy of part of a larger picture).
    void Paint(QPainter& painter, const CDib& dib, const Scale& scale, const QRect& part, QPoint at,
               POINT origin = POINT{});
    // The parts of `region` (painter coordinates; the picture's top-left corner at
    // `displayOrigin`) through the tiles; the first paint at a new scale or of a new picture
    // scales the exposed pixels straight to the painter instead and keeps nothing.
    void PaintRegion(QPainter& painter, const CDib& dib, const Scale& scale, const QRegion& region,
                     QPoint displayOrigin, POINT origin = POINT{});
    // The same without keeping anything (pictures that change with every paint).
    static void PaintUncached(QPainter& painter, const CDib& dib, const Scale& scale, const QRect& part,
                              QPoint at, POINT origin = POINT{});
    // The scaled pixels of the part as 32-bit screen pixels.
    static QImage Render(const CDib& dib, const Scale& scale, const QRect& part, POINT origin = POINT{});

    // The display pixels a DIB standing for picture pixels from `origin` on covers.
    static QRect DisplayBounds(SIZE size, const Scale& scale, POINT origin);

    size_t GetTileCount() const { return m_tiles.size(); }
    // Tiles made since the cache was created (for tests and the benchmark).
    uint64_t GetTilesBuilt() const { return m_built; }

private:
    struct Source {
        const CDib* dib = nullptr;
        const void* bits = nullptr;
        SIZE size{};
        int bitCount = 0;
        Scale scale;
        POINT origin{};
        friend bool operator==(const Source&, const Source&) = default;
    };
    struct Tile {
        QImage image;
        uint64_t used = 0;
    };
    const Tile& GetTile(const CDib& dib, int tx, int ty);
    void Evict();
    void DropTiles();
    void Recycle(QImage&& image);
    // Scales the part straight into the painter's pixels where it can (else through `scratch`).
    static void PaintDirect(QPainter& painter, const CDib& dib, const Scale& scale, const QRect& part, QPoint at,
                            POINT origin, QImage& scratch);

    size_t m_budget;
    Source m_source;
    QRect m_bounds;
    std::unordered_map<uint64_t, Tile> m_tiles;
    std::vector<QImage> m_spare; // memory of dropped whole tiles, for reuse
    QImage m_scratch;            // a direct paint's pixels when the painter's own are out of reach
    uint64_t m_clock = 0;
    uint64_t m_built = 0;
};

// floor(a / b) and ceil(a / b) for b > 0 and any sign of a.
inline int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline int64_t CeilDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}
