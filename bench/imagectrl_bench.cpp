// The image control repainting a 6000 x 4000 picture at 25 %, 100 % and 400 % while it
// scrolls, against a bare QPainter widget drawing the same picture at the same zoom, and the
// cost of the marching-ants timer (bench/Compare.h).
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; to measure on an X
// server: QT_QPA_PLATFORM=xcb DISPLAY=:n build-bench/bin/bench_imagectrl.
//
// A round is one full paint followed by kFrames steps of a hand drag, each shown before the
// next: either the window's pixels move and only the uncovered strips are painted, or the
// whole window is painted again. Ours either keeps its screen copy between rounds or drops it
// first (a first visit: everything shown is scaled and converted afresh). The reference does
// the same with QWidget::scroll and QPainter::drawImage of the exposed part, either from a
// QImage over the DIB's own bits (drawn flipped, as the DIB stores its rows bottom-up) or
// from a ready 32-bit copy of the picture (what a Qt program that decoded it would hold).
#include "bench/Compare.h"

#include "controls/imagectrl/ImageCtrl.h"
#include "media/image/Dib.h"
#include "media/draw/DibDraw.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/DibPaint.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kViewW = 1200;
constexpr int kViewH = 800;
constexpr int kFrames = 120;
// A hand drag's step: both axes each frame.
constexpr int kStepX = 23;
constexpr int kStepY = 15;

const CDib& Picture()
{
    static const std::unique_ptr<CDib> dib = [] {
        auto d = std::make_unique<CDib>();
        d->Create(SIZE{kWidth, kHeight}, 24);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = d->GetRow(y);
            for (int x = 0; x < kWidth; ++x) {
                row[3 * x + 2] = uint8_t(x * 255 / kWidth);
                row[3 * x + 1] = uint8_t(y * 255 / kHeight);
                row[3 * x + 0] = uint8_t((x ^ y) & 255);
            }
        }
        return d;
    }();
    return *dib;
}

// Counts the pixels a widget is asked to paint.
class PaintCounter : public QObject {
public:
    int64_t pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += int64_t(r.width()) * r.height();
        }
        return false;
    }
};

// The bare reference: the picture drawn with QPainter at the zoom, the exposed part only,
// either from a QImage over the DIB's own bits (24-bit rows, bottom-up: drawn flipped, as a
// Qt program shows a DIB without copying it) or from a ready 32-bit top-down copy (what a Qt
// program that decoded the picture itself would hold).
class BareView : public QWidget {
public:
    explicit BareView(bool ready32)
        : m_image(ready32 ? DibToImage(MakeDibView(Picture())) : DibStorageImage(MakeDibView(Picture()))),
          m_bottomUp(!ready32)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(kViewW, kViewH);
    }
    void SetZoom(int64_t zoom)
    {
        m_scale = double(zoom) / 10000;
        m_x = m_y = 0;
        update();
    }
    // Scrolls to the position (clamped), moving the pixels and painting what is uncovered,
    // or repainting everything.
    void ScrollTo(int x, int y, bool scrollPixels)
    {
        x = std::clamp(x, 0, std::max(0, int(kWidth * m_scale) - width()));
        y = std::clamp(y, 0, std::max(0, int(kHeight * m_scale) - height()));
        const int dx = m_x - x, dy = m_y - y;
        m_x = x;
        m_y = y;
        if (!dx && !dy)
            return;
        if (scrollPixels)
            scroll(dx, dy);
        else
            update();
    }
    int X() const { return m_x; }
    int Y() const { return m_y; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        for (const QRect& r : event->region()) {
            QRectF source((r.x() + m_x) / m_scale, (r.y() + m_y) / m_scale, r.width() / m_scale,
                          r.height() / m_scale);
            if (m_bottomUp) {
                // Stored rows run upwards: take the mirrored rows and draw them mirrored.
                source.moveTop(kHeight - source.bottom());
                p.setTransform(QTransform::fromTranslate(0, r.top() + r.bottom() + 1).scale(1, -1));
            }
            p.drawImage(QRectF(r), m_image, source);
        }
    }

private:
    QImage m_image;
    bool m_bottomUp;
    double m_scale = 1;
    int m_x = 0;
    int m_y = 0;
};

struct Views {
    QWidget ownerWindow;
    CImageCtrl* ctrl;
    BareView bare{false};
    BareView ready{true};
    PaintCounter oursCount;

    Views()
    {
        ownerWindow.resize(kViewW, kViewH);
        ctrl = new CImageCtrl(&ownerWindow);
        ctrl->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, kViewW, kViewH}, nullptr, IDC_IMAGECTRL);
        ctrl->SetImage(const_cast<CDib*>(&Picture()), FALSE, FALSE);
        ctrl->SetZoomMode(TRUE, FALSE); // an internal position: the client is the whole window
        ctrl->installEventFilter(&oursCount);
        ownerWindow.show();
        bare.show();
        ready.show();
        QApplication::processEvents();
        ctrl->KillTimer(kImageCtrlAntsTimer);
    }
};

// Made on first use, ended before the application object.
std::unique_ptr<Views> g_views;

Views& TheViews()
{
    if (!g_views)
        g_views = std::make_unique<Views>();
    return *g_views;
}

// Brings the windows up to date (the paints requested so far).
void Show()
{
    QApplication::processEvents();
}

// One round of our side: a full paint, then the steps, each moving the window's pixels
// (scrollPixels) or repainting the whole window. A cold round drops the screen copy first, so
// everything shown is scaled and converted afresh (a first visit).
double OursRound(Views& v, int64_t zoom, bool scrollPixels, bool cold)
{
    return benchcmp::Clocked([&] {
        v.ctrl->SetZoom(zoom);
        v.ctrl->ScrollHorz(SB_LEFT, 0, FALSE);
        v.ctrl->ScrollVert(SB_TOP, 0, FALSE);
        if (cold)
            v.ctrl->Invalidate();
        Show();
        for (int i = 0; i < kFrames; ++i) {
            v.ctrl->ScrollHorz(SB_THUMBPOSITION, v.ctrl->GetScrollPos(SB_HORZ) + kStepX, scrollPixels);
            v.ctrl->ScrollVert(SB_THUMBPOSITION, v.ctrl->GetScrollPos(SB_VERT) + kStepY, scrollPixels);
            Show();
        }
    })();
}

double BareRound(BareView& view, int64_t zoom, bool scrollPixels)
{
    return benchcmp::Clocked([&] {
        view.SetZoom(zoom);
        Show();
        for (int i = 0; i < kFrames; ++i) {
            view.ScrollTo(view.X() + kStepX, view.Y() + kStepY, scrollPixels);
            Show();
        }
    })();
}

void AddFps(benchmark::State& state)
{
    const double frames = kFrames + 1;
    state.counters["ours_fps"] = frames / (state.counters["ours_ms"] / 1e3);
    state.counters["ref_fps"] = frames / (state.counters["ref_ms"] / 1e3);
}

// range(0): zoom; range(1): 1 moves the window's pixels (a hand drag), 0 repaints all;
// range(2): 1 drops our screen copy each round; range(3): 1 the reference draws from a ready
// 32-bit copy, 0 from a QImage over the DIB's bits.
void BM_Repaint(benchmark::State& state)
{
    Views& v = TheViews();
    const int64_t zoom = state.range(0);
    const bool scrollPixels = state.range(1) != 0, cold = state.range(2) != 0, ready = state.range(3) != 0;
    BareView& reference = ready ? v.ready : v.bare;
    std::string differs = cold ? "ours scales and converts what it shows afresh every round"
                               : "ours keeps its screen copy between rounds";
    differs += ready ? "; the reference draws from a ready 32-bit copy" : "; the reference draws the DIB's bits";
    differs += "; ours scrolls per axis, as its scroll messages come";
    benchcmp::Compare(
        state, [&] { return OursRound(v, zoom, scrollPixels, cold); },
        [&] { return BareRound(reference, zoom, scrollPixels); }, benchcmp::Options().Rounds(11).Goal(1.25).Differs(differs));
    AddFps(state);
}

// At 100 % the control keeps at least 30 frames a second while scrolling, on its own.
void BM_FrameTimeAt100(benchmark::State& state)
{
    Views& v = TheViews();
    std::vector<double> perFrame;
    for (auto _ : state) {
        for (int r = 0; r < 5; ++r)
            perFrame.push_back(OursRound(v, 10000, true, true) * 1e3 / (kFrames + 1));
        std::sort(perFrame.begin(), perFrame.end());
        state.SetIterationTime(perFrame[perFrame.size() / 2] / 1e3);
    }
    benchcmp::Figure(state, "ours_ms_per_frame", perFrame[perFrame.size() / 2], 1000.0 / 30,
                     "goal: 30 frames a second, 33.3 ms a frame");
}

// The marching ants: one timer step repaints only the strips of the active area's outline.
void BM_AntsTick(benchmark::State& state)
{
    Views& v = TheViews();
    v.ctrl->SetZoomAt(10000, kWidth / 2, kHeight / 2);
    Show();
    const POINT c{kWidth / 2, kHeight / 2};
    v.ctrl->SetArea(CCornerRect(RECT{c.x - 400, c.y - 300, c.x + 400, c.y + 300}));
    Show();
    constexpr int kTicks = 50;
    benchcmp::Solo(
        state,
        benchcmp::Clocked([&] {
            for (int i = 0; i < kTicks; ++i) {
                v.ctrl->SendMessage(WM_TIMER, kImageCtrlAntsTimer);
                Show();
            }
        }),
        benchcmp::Options().Differs("50 steps of an 800 x 600 area's ants in a 1200 x 800 window"));
}

void BM_AntsRepaintedShare(benchmark::State& state)
{
    Views& v = TheViews();
    v.ctrl->SetZoomAt(10000, kWidth / 2, kHeight / 2);
    const POINT c{kWidth / 2, kHeight / 2};
    v.ctrl->SetArea(CCornerRect(RECT{c.x - 400, c.y - 300, c.x + 400, c.y + 300}));
    Show();
    for (auto _ : state) {
        v.oursCount.pixels = 0;
        v.ctrl->SendMessage(WM_TIMER, kImageCtrlAntsTimer);
        Show();
        state.SetIterationTime(1e-3);
    }
    benchcmp::Figure(state, "share_of_window_repainted", double(v.oursCount.pixels) / (double(kViewW) * kViewH),
                     0.01, "one ants step: the four 1-pixel strips of an 800 x 600 area");
}

} // namespace

COMPARISON(BM_Repaint)->ArgsProduct({{2500, 10000, 40000}, {1, 0}, {0, 1}, {0, 1}});
BENCHMARK(BM_FrameTimeAt100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
COMPARISON(BM_AntsTick);
BENCHMARK(BM_AntsRepaintedShare)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int result = benchcmp::Main(argc, argv);
    g_views.reset();
    return result;
}
