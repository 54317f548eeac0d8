#include "controls/imagectrl/DibTileCache.h"

#include "media/image/Dib.h"

#include <QPainter>
#include <QPaintEngine>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

QRgb FromColorRef(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The scaled rows of one part, written as 32-bit screen pixels from `bits` on, `stride` bytes
// a row: every display column and row looked up once, rows that repeat (enlarging) copied from
// the row above.
void RenderRows(uchar* bits, qsizetype stride, const CDib& dib, const CDibTileCache::Scale& scale, const QRect& part,
                POINT origin)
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
        auto* line = reinterpret_cast<QRgb*>(bits + j * stride);
        if (row == previousRow) {
            std::memcpy(line, bits + (j - 1) * stride, size_t(part.width()) * sizeof(QRgb));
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

void RenderInto(QImage& out, const CDib& dib, const CDibTileCache::Scale& scale, const QRect& part, POINT origin)
{
    RenderRows(out.bits(), out.bytesPerLine(), dib, scale, part, origin);
}

// The first row of the painter's own pixels under `target` (painter coordinates) with their
// stride, when scaled pixels can be written there directly and look as drawn through the
// painter: a raster engine on a 32-bit image that nobody else holds, a plain whole-pixel
// translation, no clip or blending of the caller's and the target inside what may be painted.
// Else null: the pixels then go through an image and the painter.
std::pair<uchar*, qsizetype> DeviceRows(QPainter& painter, const QRect& target)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return {nullptr, 0};
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return {nullptr, 0};
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1.0 || !image->isDetached())
        return {nullptr, 0};
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return {nullptr, 0};
    const QRect onDevice = target.translated(int(t.dx()), int(t.dy()));
    if (!image->rect().contains(onDevice))
        return {nullptr, 0};
    const QRegion allowed = engine->systemClip();
    if (!allowed.isEmpty() && !(QRegion(onDevice) - allowed).isEmpty())
        return {nullptr, 0};
    const qsizetype stride = image->bytesPerLine();
    return {image->bits() + onDevice.top() * stride + onDevice.left() * qsizetype(sizeof(QRgb)), stride};
}

bool ValidScale(const CDibTileCache::Scale& scale)
{
    return scale.numX > 0 && scale.numY > 0 && scale.denX > 0 && scale.denY > 0;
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
    QImage scratch;
    PaintDirect(painter, dib, scale, part, at, origin, scratch);
}

void CDibTileCache::PaintDirect(QPainter& painter, const CDib& dib, const Scale& scale, const QRect& part, QPoint at,
                                POINT origin, QImage& scratch)
{
    if (!dib.IsValid() || part.isEmpty() || !ValidScale(scale))
        return;
    if (const auto [bits, stride] = DeviceRows(painter, QRect(at, part.size())); bits) {
        RenderRows(bits, stride, dib, scale, part, origin);
        return;
    }
    // The scratch image keeps its memory from paint to paint (fresh memory costs a page fault
    // for every 4 KiB the first time it is written).
    if (scratch.width() < part.width() || scratch.height() < part.height()) {
        scratch = QImage(part.size().expandedTo(scratch.size()), QImage::Format_RGB32);
        if (scratch.isNull())
            return;
    }
    RenderRows(scratch.bits(), scratch.bytesPerLine(), dib, scale, part, origin);
    painter.drawImage(at, scratch, QRect(QPoint(0, 0), part.size()));
}

void CDibTileCache::PaintRegion(QPainter& painter, const CDib& dib, const Scale& scale, const QRegion& region,
                                QPoint displayOrigin, POINT origin)
{
    if (!dib.IsValid() || !ValidScale(scale))
        return;
    const Source source{&dib, dib.GetBits(), dib.GetSize(), dib.GetBitCount(), scale, origin};
    if (source == m_source) {
        for (const QRect& r : region)
            Paint(painter, dib, scale, r.translated(-displayOrigin), r.topLeft(), origin);
        return;
    }
    // A new zoom or picture: tiles would be made for whole 256-pixel squares, more than the
    // window shows, and copied again. The exposed pixels are scaled straight to the painter; the
    // tiles come with the next paints (scrolling, the ants).
    DropTiles();
    m_source = source;
    m_bounds = DisplayBounds(dib.GetSize(), scale, origin);
    for (const QRect& r : region) {
        const QRect part = r.translated(-displayOrigin).intersected(m_bounds);
        PaintDirect(painter, dib, scale, part, part.topLeft() + displayOrigin, origin, m_scratch);
    }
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
