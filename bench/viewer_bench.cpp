// The image viewer stepping through every zoom step (25 % up to 400 % and back down) on a
// 24-megapixel picture (6000 x 4000) in a 1200 x 800 window, milliseconds per step, against a
// bare QPainter widget scaling the same picture to the same zoom around the same point
// (bench/Compare.h). Goal: at most 1.3 times the reference.
//
// A step is what a click on the zoom button costs the user: the view's zoom command, then the
// window painted at the new zoom. The reference draws the visible part of the picture (the
// view's own 24-bit bits, or a ready 32-bit copy as a Qt program that decoded the picture itself
// would hold) with QPainter::drawImage at the same scale, nearest-neighbour as the viewer's plain
// drawing. Like the viewer's window it shows Qt's scroll bars for the picture when it is larger
// than the window, set to the same range, page and position at every step, so both sides paint
// the same window: the picture in the same area beside the same bars.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "bench/Compare.h"

#include "controls/imagectrl/ImageCtrl.h"
#include "media/draw/DibDraw.h"
#include "media/image/Dib.h"
#include "media/image/ImageBuffer.h"
#include "platform/gui/DibPaint.h"
#include "platform/gui/Resources.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/viewer/ViewerDoc.h"
#include "ui/viewer/ViewerView.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kViewW = 1200;
constexpr int kViewH = 800;
// Up through every step and back down: 2500 -> 40000 -> 2500.
const std::vector<int64_t> kSteps = {5000, 7500, 10000, 20000, 40000, 20000, 10000, 7500, 5000, 2500};

// Counts the paints of a widget, so every timed step is known to have painted.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The bare reference: the visible part of the picture at the zoom, the picture point in the
// middle of the picture area kept there, as the viewer keeps it; scroll bars as a zooming Qt
// window has them.
class BareView : public QWidget {
public:
    // `bottomUp`: the image holds the stored rows of a bottom-up DIB (drawn mirrored).
    BareView(QImage picture, bool bottomUp) : m_image(std::move(picture)), m_bottomUp(bottomUp)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(kViewW, kViewH);
        for (QScrollBar* bar : {&m_hbar, &m_vbar})
            bar->hide();
    }
    void SetZoom(int64_t zoom)
    {
        m_scale = double(zoom) / 10000;
        const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const double shownW = m_image.width() * m_scale, shownH = m_image.height() * m_scale;
        // A bar narrows the area, which may call for the other one.
        bool horz = shownW > width(), vert = shownH > height();
        vert = vert || (horz && shownH > height() - extent);
        horz = horz || (vert && shownW > width() - extent);
        m_area = QRect(0, 0, width() - (vert ? extent : 0), height() - (horz ? extent : 0));
        m_hbar.setGeometry(0, m_area.height(), m_area.width(), extent);
        m_vbar.setGeometry(m_area.width(), 0, extent, m_area.height());
        const auto sync = [](QScrollBar& bar, bool shown, double content, int page) {
            bar.setVisible(shown);
            bar.setRange(0, std::max(int(content) - page, 0));
            bar.setPageStep(page);
            bar.setValue(int((content - page) / 2));
        };
        sync(m_hbar, horz, shownW, m_area.width());
        sync(m_vbar, vert, shownH, m_area.height());
        update(m_area);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        if (m_hbar.isVisible() && m_vbar.isVisible())
            p.fillRect(QRect(m_area.bottomRight() + QPoint(1, 1), QSize(m_vbar.width(), m_hbar.height())),
                       palette().button());
        const QRectF shown(0, 0, m_image.width() * m_scale, m_image.height() * m_scale);
        // The picture centred on the area when smaller, else its middle in the middle.
        const QPointF origin((m_area.width() - shown.width()) / 2, (m_area.height() - shown.height()) / 2);
        for (const QRect& r : event->region() & m_area) {
            // Around a picture smaller than the area: the background.
            if (!shown.translated(origin).contains(QRectF(r)))
                p.fillRect(r, Qt::gray);
            const QRectF onPicture = QRectF(r).translated(-origin).intersected(shown);
            if (onPicture.isEmpty())
                continue;
            QRectF source(onPicture.x() / m_scale, onPicture.y() / m_scale, onPicture.width() / m_scale,
                          onPicture.height() / m_scale);
            const QRectF target = onPicture.translated(origin);
            if (m_bottomUp) {
                // Stored rows run upwards: take the mirrored rows and draw them mirrored.
                source.moveTop(m_image.height() - source.bottom());
                p.setTransform(QTransform::fromTranslate(0, target.top() + target.bottom()).scale(1, -1));
            }
            p.drawImage(target, m_image, source);
            p.resetTransform();
        }
    }

private:
    QImage m_image;
    bool m_bottomUp;
    double m_scale = 0.25;
    QRect m_area{0, 0, kViewW, kViewH};
    QScrollBar m_hbar{Qt::Horizontal, this};
    QScrollBar m_vbar{Qt::Vertical, this};
};

struct Fixture {
    Fixture()
    {
        // A picture with detail everywhere, so no part scales as a flat colour.
        if (!picture.Create(0, SIZE{kWidth, kHeight}, kImageTypeBgr24))
            std::abort();
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = picture.GetRowPointer(y);
            for (int x = 0; x < kWidth; ++x) {
                row[3 * x] = uint8_t(x * 7 + y);
                row[3 * x + 1] = uint8_t(y * 5 + (x >> 3));
                row[3 * x + 2] = uint8_t((x ^ y) & 0xFF);
            }
        }
        view = new CViewerView(&window);
        view->setGeometry(0, 0, kViewW, kViewH);
        window.resize(kViewW, kViewH);
        doc.AddView(view);
        doc.SetImage("bench", picture, CImageBuffer(), CImageBuffer(), 0);
        view->SetZoom(CViewerView::kMinZoom);
        view->GetImageCtrl()->installEventFilter(&oursPaints);
        window.show();

        // The references: the view's own 24-bit bits, and the same pixels as a ready 32-bit
        // copy (what a Qt program that decoded the picture itself would hold).
        const DibView shown = MakeDibView(*view->GetImageCtrl()->GetImage());
        bare = std::make_unique<BareView>(DibStorageImage(shown), true);
        ready = std::make_unique<BareView>(DibToImage(shown), false);
        for (BareView* reference : {bare.get(), ready.get()}) {
            reference->SetZoom(CViewerView::kMinZoom);
            reference->installEventFilter(&barePaints);
            reference->show();
        }
        QApplication::processEvents();
    }

    // The document outlives the window (and the view in it).
    CViewerDoc doc;
    QWidget window;
    CImageBuffer picture;
    CViewerView* view = nullptr;
    std::unique_ptr<BareView> bare;
    std::unique_ptr<BareView> ready;
    PaintCounter oursPaints;
    PaintCounter barePaints;
};

std::unique_ptr<Fixture> g_fixture;

Fixture& TheFixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// One round: every step, each painted before the next; aborts when a step painted nothing
// (the figure would not be the user's wait).
double Round(const std::function<void(int64_t)>& zoomTo, PaintCounter& paints)
{
    return benchcmp::Clocked([&] {
        for (int64_t zoom : kSteps) {
            const int before = paints.paints;
            zoomTo(zoom);
            QApplication::processEvents();
            if (paints.paints == before)
                std::abort();
        }
    })();
}

// range(0): 1 the reference draws from a ready 32-bit copy, 0 from the DIB's own bits.
void BM_EveryZoomStep(benchmark::State& state)
{
    Fixture& f = TheFixture();
    BareView& reference = state.range(0) ? *f.ready : *f.bare;
    benchcmp::Compare(
        state,
        [&] {
            return Round(
                [&](int64_t zoom) {
                    if (zoom > f.view->GetZoom())
                        f.view->ZoomIn();
                    else
                        f.view->ZoomOut();
                },
                f.oursPaints);
        },
        [&] { return Round([&](int64_t zoom) { reference.SetZoom(zoom); }, f.barePaints); },
        benchcmp::Options().Rounds(9).Goal(1.3).Differs(
            std::string("10 steps a round (25 % -> 400 % -> 25 %), both windows with their scroll bars; ours scales "
                        "the 24-bit picture itself, the reference draws ") +
            (state.range(0) ? "a ready 32-bit copy" : "the same 24-bit bits")));
    const double steps = double(kSteps.size());
    state.counters["ours_ms_per_step"] = state.counters["ours_ms"] / steps;
    state.counters["ref_ms_per_step"] = state.counters["ref_ms"] / steps;
}

} // namespace

COMPARISON(BM_EveryZoomStep)->Arg(0)->Arg(1);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RegisterResourceModule(VelostraPIResources());
    const int result = benchcmp::Main(argc, argv);
    g_fixture.reset();
    return result;
}
