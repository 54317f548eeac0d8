// The screen copy of a picture: every pixel format the DIBs come in, scaled by nearest pixels
// exactly as the mapping says, the same through the tiles as rendered directly, the first paint
// at a new scale straight into the painter's pixels or through an image, and the memory budget.
#include "controls/imagectrl/DibTileCache.h"
#include "media/image/Dib.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A picture of odd width (rows end unaligned) with distinct colours, in the given bit count.
CDib MakeDib(int bits, int width = 37, int height = 23)
{
    std::vector<RGBQUAD> table(bits <= 8 ? (1u << bits) : 0);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = RGBQUAD{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3), 0};
    CDib dib;
    EXPECT_TRUE(dib.Create(SIZE{width, height}, bits == 16 ? 24 : bits, nullptr, table.empty() ? nullptr : table.data()));
    if (bits == 16) {
        // 5-5-5 rows through the parts a plug-in hands over.
        BITMAPINFOHEADER h = dib.GetHeader();
        h.biBitCount = 16;
        h.biSizeImage = 0;
        const int stride = (width * 2 + 3) & ~3;
        std::vector<uint8_t> rows(size_t(stride) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint16_t v = uint16_t((x & 31) << 10 | (y & 31) << 5 | ((x + y) & 31));
                rows[size_t(y) * stride + 2 * x] = uint8_t(v);
                rows[size_t(y) * stride + 2 * x + 1] = uint8_t(v >> 8);
            }
        CDib out;
        EXPECT_TRUE(out.CreateFromParts(h, nullptr, 0, rows.data(), rows.size()));
        return out;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* row = dib.GetRow(y);
            switch (bits) {
            case 1: dib.SetPixel(x, y, (x + y) & 1); break;
            case 4: row[x / 2] = uint8_t((x & 1) ? (row[x / 2] & 0xF0) | ((x + y) & 15) : (row[x / 2] & 0x0F) | ((x + y) & 15) << 4); break;
            case 8: dib.SetPixel(x, y, (x * 5 + y) & 255); break;
            case 24: row[3 * x] = uint8_t(x * 6); row[3 * x + 1] = uint8_t(y * 11); row[3 * x + 2] = uint8_t(x + y); break;
            case 32: row[4 * x] = uint8_t(x * 6); row[4 * x + 1] = uint8_t(y * 11); row[4 * x + 2] = uint8_t(x + y); row[4 * x + 3] = 0x55; break;
            default: break;
            }
        }
    return dib;
}

QRgb Expected(const CDib& dib, int64_t x, int64_t y)
{
    const COLORREF c = dib.GetPixel(int(x), int(y));
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST(DibTileCache, EveryFormatScaledByNearestPixels)
{
    const CDibTileCache::Scale scales[] = {{1, 1, 1, 1}, {1, 3, 2, 5}, {5, 2, 7, 3}, {3333, 10000, 3333, 10000}};
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        const CDib dib = MakeDib(bits);
        for (const CDibTileCache::Scale& k : scales) {
            const QRect bounds = CDibTileCache::DisplayBounds(dib.GetSize(), k, POINT{});
            const QImage out = CDibTileCache::Render(dib, k, bounds);
            ASSERT_EQ(out.size(), bounds.size());
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x)
                    ASSERT_EQ(out.pixel(x, y),
                              Expected(dib, FloorDiv(x * k.denX, k.numX), FloorDiv(y * k.denY, k.numY)))
                        << bits << " bits at " << x << "," << y << " scale " << k.numX << "/" << k.denX;
        }
    }
}

TEST(DibTileCache, TilesShowWhatRenderingShows)
{
    const CDib dib = MakeDib(24, 700, 600);
    const CDibTileCache::Scale k{7, 5, 7, 5};
    CDibTileCache cache;
    // Parts that straddle tiles, at an offset in the painter, twice (the second from the cache).
    for (const QRect part : {QRect(10, 20, 600, 500), QRect(250, 250, 20, 20), QRect(0, 0, 980, 840)}) {
        for (int pass = 0; pass < 2; ++pass) {
            QImage canvas(part.size() + QSize(10, 10), QImage::Format_RGB32);
            canvas.fill(Qt::black);
            {
                QPainter p(&canvas);
                cache.Paint(p, dib, k, part, QPoint(5, 5));
            }
            EXPECT_EQ(canvas.copy(QRect(QPoint(5, 5), part.size())), CDibTileCache::Render(dib, k, part));
        }
    }
    const uint64_t built = cache.GetTilesBuilt();
    EXPECT_EQ(built, cache.GetTileCount());
    // A copy of part of the picture stands for its place: its tiles show the same pixels.
    CDib copy;
    ASSERT_TRUE(copy.CreateFromRect(dib, RECT{0, 0, 100, 80}, RECT{200, 150, 300, 230}));
    const QRect part(300, 220, 120, 90);
    EXPECT_EQ(CDibTileCache::Render(copy, k, part, POINT{200, 150}), CDibTileCache::Render(dib, k, part));
}

TEST(DibTileCache, FirstPaintAtANewScaleShowsWhatTilesShow)
{
    const CDib dib = MakeDib(24, 700, 600);
    const CDibTileCache::Scale k{7, 5, 7, 5};
    const QRect bounds = CDibTileCache::DisplayBounds(dib.GetSize(), k, POINT{});
    // The picture's corner at (-300, 40) in the painter; the second rectangle reaches past the
    // picture's right edge, where nothing may be painted.
    const QPoint displayOrigin(-300, 40);
    const QRegion region = QRegion(10, 50, 200, 120) | QRegion(500, 300, 400, 90);
    struct Case {
        const char* name;
        QImage::Format format;
        bool shared;  // another image holds the canvas's pixels (they must stay as they were)
        bool clipped; // the caller clips the painter
        QPoint shift; // the caller moves the painter
    };
    const Case cases[] = {
        {"straight into the pixels", QImage::Format_RGB32, false, false, {}},
        {"moved painter", QImage::Format_RGB32, false, false, {7, -3}},
        {"premultiplied canvas", QImage::Format_ARGB32_Premultiplied, false, false, {}},
        {"16-bit canvas", QImage::Format_RGB16, false, false, {}},
        {"shared canvas", QImage::Format_RGB32, true, false, {}},
        {"clipped painter", QImage::Format_RGB32, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage canvas(1000, 500, c.format);
        canvas.fill(Qt::black);
        const QImage before = canvas.copy();
        QImage holder = c.shared ? canvas : QImage();
        const QRect clip(0, 0, 900, 380);
        CDibTileCache cache;
        for (int pass = 0; pass < 2; ++pass) {
            {
                QPainter p(&canvas);
                p.translate(c.shift);
                if (c.clipped)
                    p.setClipRect(clip);
                cache.PaintRegion(p, dib, k, region, displayOrigin);
            }
            // Only the second paint makes tiles.
            EXPECT_EQ(cache.GetTilesBuilt() == 0, pass == 0);
            QImage expected = before.convertToFormat(QImage::Format_RGB32);
            {
                QPainter p(&expected);
                p.translate(c.shift);
                for (const QRect& r : c.clipped ? region & clip : region) {
                    const QRect part = r.translated(-displayOrigin) & bounds;
                    p.drawImage(part.topLeft() + displayOrigin, CDibTileCache::Render(dib, k, part));
                }
            }
            const QImage shown = expected.convertToFormat(c.format).convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(canvas.convertToFormat(QImage::Format_RGB32), shown) << "pass " << pass;
        }
        if (c.shared) {
            EXPECT_EQ(holder, before);
        }
    }
}

TEST(DibTileCache, KeepsToItsBudget)
{
    const CDib dib = MakeDib(24, 2000, 1500);
    CDibTileCache cache(size_t(8) * CDibTileCache::kTileSize * CDibTileCache::kTileSize * 4);
    QImage canvas(300, 300, QImage::Format_RGB32);
    QPainter p(&canvas);
    for (int y = 0; y < 1500; y += 256)
        for (int x = 0; x < 2000; x += 256)
            cache.Paint(p, dib, CDibTileCache::Scale{}, QRect(x, y, 256, 256), QPoint(0, 0));
    EXPECT_LE(cache.GetTileCount(), 8u);
    EXPECT_EQ(cache.GetTilesBuilt(), 48u);
    // Another scale starts afresh.
    cache.Paint(p, dib, CDibTileCache::Scale{1, 2, 1, 2}, QRect(0, 0, 256, 256), QPoint(0, 0));
    EXPECT_EQ(cache.GetTileCount(), 1u);
}

} // namespace
