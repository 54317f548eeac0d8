#include "controls/imagectrl/DibTileCache.h"

#include "media/image/Dib.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

QRgb FromColorRef(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The scaled rows of one part: every display column and row looked up once, rows that repeat
// (enlarging) copied from the row above.
void RenderInto(QImage& out, const CDib& dib, const CDibTileCache::Scale& scale, const QRect& part, POINT origin)
{
    const SIZE size = dib.GetSize();
    const int bitCount = dib.GetBitCount();
    std::vector<int> columns(static_cast<size_t>(part.width()));
    for (int i = 0; i < part.width(); ++i) {
        const int64_t x = FloorDiv(int64_t(part.left() + i) * scale.denX, scale.numX) - origin.x;
        columns[size_t(i)] = static_cast<int>(std::clamp<int64_t>(x, 0, size.cx - 1));
    }
    QRgb table[256];
    if (bitCount == 8) {
        const RGBQUAD* colors = dib.GetColorTable();
        const int count = dib.GetColorTableSize();
        for (int i = 0; i < 256; ++i)
            table[i] = i < count ? qRgb(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue) : qRgb(0, 0, 0);
    }
    int previousRow = -1;
    for (int j = 0; j < part.height(); ++j) {
        const int64_t y = FloorDiv(int64_t(part.top() + j) * scale.denY, scale.numY) - origin.y;
        const int row = static_cast<int>(std::clamp<int64_t>(y, 0, size.cy - 1));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(j));
        if (row == previousRow) {
            std::memcpy(line, out.constScanLine(j - 1), size_t(part.width()) * sizeof(QRgb));
            continue;
        }
        previousRow = row;
        const uint8_t* src = dib.GetRow(row);
        switch (bitCount) {
        case 24: {
            // B, G, R in the DIB is the byte order of a 32-bit screen pixel: one 4-byte load per
            // pixel, except for the row's last pixel, whose fourth byte may lie past the bits.
            const int last = size.cx - 1;
            for (int i = 0; i < part.width(); ++i) {
                const int x = columns[size_t(i)];
                const uint8_t* p = src + 3 * x;
                uint32_t v;
                if (x < last)
                    std::memcpy(&v, p, 4);
                else
                    v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                line[i] = 0xFF000000u | (v & 0xFFFFFFu);
            }
            break;
        }
        case 32:
            for (int i = 0; i < part.width(); ++i) {
                const uint8_t* p = src + 4 * columns[size_t(i)];
                line[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            break;
        case 8:
            for (int i = 0; i < part.width(); ++i)
                line[i] = table[src[columns[size_t(i)]]];
            break;
        default:
            for (int i = 0; i < part.width(); ++i)
                line[i] = FromColorRef(dib.GetPixel(columns[size_t(i)], row));
            break;
        }
    }
}

} // namespace

QRect CDibTileCache::DisplayBounds(SIZE size, const Scale& scale, POINT origin)
{
    const auto clampInt = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    const int left = clampInt(CeilDiv(int64_t(origin.x) * scale.numX, scale.denX));
    const int top = clampInt(CeilDiv(int64_t(origin.y) * scale.numY, scale.denY));
    const int right = clampInt(CeilDiv((int64_t(origin.x) + size.cx) * scale.numX, scale.denX));
    const int bottom = clampInt(CeilDiv((int64_t(origin.y) + size.cy) * scale.numY, scale.denY));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

CDibTileCache::CDibTileCache(size_t budgetBytes) : m_budget(budgetBytes) {}

void CDibTileCache::Clear()
{
    DropTiles();
    m_source = Source{};
}

void CDibTileCache::DropTiles()
{
    for (auto& [key, tile] : m_tiles)
        Recycle(std::move(tile.image));
    m_tiles.clear();
}

void CDibTileCache::Recycle(QImage&& image)
{
    // Whole tiles keep their memory for the next ones (a new zoom, a new picture): fresh
    // memory costs a page fault for every 4 KiB the first time it is written.
    const size_t tileBytes = size_t(kTileSize) * kTileSize * 4;
    if (image.width() == kTileSize && image.height() == kTileSize && m_spare.size() * tileBytes < m_budget)
        m_spare.push_back(std::move(image));
}

QImage CDibTileCache::Render(const CDib& dib, const Scale& scale, const QRect& part, POINT origin)
{
    if (!dib.IsValid() || part.isEmpty() || scale.numX <= 0 || scale.numY <= 0 || scale.denX <= 0 ||
        scale.denY <= 0)
        return QImage();
    QImage out(part.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    RenderInto(out, dib, scale, part, origin);
    return out;
}

void CDibTileCache::PaintUncached(QPainter& painter, const CDib& dib, const Scale& scale, const QRect& part,
                                  QPoint at, POINT origin)
{
    const QImage image = Render(dib, scale, part, origin);
    if (!image.isNull())
        painter.drawImage(at, image);
}

const CDibTileCache::Tile& CDibTileCache::GetTile(const CDib& dib, int tx, int ty)
{
    const uint64_t key = uint64_t(uint32_t(tx)) << 32 | uint32_t(ty);
    Tile& tile = m_tiles[key];
    tile.used = ++m_clock;
    if (tile.image.isNull()) {
        const QRect area = QRect(tx * kTileSize, ty * kTileSize, kTileSize, kTileSize).intersected(m_bounds);
        if (area.size() == QSize(kTileSize, kTileSize) && !m_spare.empty()) {
            tile.image = std::move(m_spare.back());
            m_spare.pop_back();
            RenderInto(tile.image, dib, m_source.scale, area, m_source.origin);
        } else {
            tile.image = Render(dib, m_source.scale, area, m_source.origin);
        }
        ++m_built;
    }
    return tile;
}

void CDibTileCache::Evict()
{
    const size_t tileBytes = size_t(kTileSize) * kTileSize * 4;
    const size_t keep = std::max<size_t>(m_budget / tileBytes, 1);
    if (m_tiles.size() <= keep)
        return;
    std::vector<std::pair<uint64_t, uint64_t>> byUse;
    byUse.reserve(m_tiles.size());
    for (const auto& [key, tile] : m_tiles)
        byUse.emplace_back(tile.used, key);
    std::sort(byUse.begin(), byUse.end());
    for (size_t i = 0; i + keep < byUse.size(); ++i) {
        auto it = m_tiles.find(byUse[i].second);
        Recycle(std::move(it->second.image));
        m_tiles.erase(it);
    }
}

void CDibTileCache::Paint(QPainter& painter, const CDib& dib, const Scale& scale, const QRect& part, QPoint at,
                          POINT origin)
{
    if (!dib.IsValid() || part.isEmpty() || scale.numX <= 0 || scale.numY <= 0 || scale.denX <= 0 ||
        scale.denY <= 0)
        return;
    const Source source{&dib, dib.GetBits(), dib.GetSize(), dib.GetBitCount(), scale, origin};
    if (!(source == m_source)) {
        DropTiles();
        m_source = source;
        m_bounds = DisplayBounds(dib.GetSize(), scale, origin);
    }
    const int firstX = int(FloorDiv(part.left(), kTileSize));
    const int lastX = int(FloorDiv(part.right(), kTileSize));
    const int firstY = int(FloorDiv(part.top(), kTileSize));
    const int lastY = int(FloorDiv(part.bottom(), kTileSize));
    for (int ty = firstY; ty <= lastY; ++ty) {
        for (int tx = firstX; tx <= lastX; ++tx) {
            const Tile& tile = GetTile(dib, tx, ty);
            if (tile.image.isNull())
                continue;
            const QPoint tileOrigin(tx * kTileSize, ty * kTileSize);
            const QRect covered = QRect(tileOrigin, tile.image.size()).intersected(part);
            if (covered.isEmpty())
                continue;
            painter.drawImage(at + (covered.topLeft() - part.topLeft()), tile.image,
                              covered.translated(-tileOrigin));
        }
    }
    Evict();
}
