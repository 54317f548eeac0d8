// The image pane on a 24-megapixel picture (6000 x 4000): switching the selection between
// annotations as the view does it (the picture handed over again, the annotation's area shown
// and zoomed onto, or the whole picture fitted when the selection goes), and the pane painted.
// Milliseconds per action against the goal of 50 ms, so the pane never lags the pointer. No
// outside library does this work, so these are figures of our own, not comparisons.
#include "Compare.h"

#include "core/format/AnoArea.h"
#include "media/image/Dib.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WndBase.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/panes/APhotoImgPane.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr double kGoalMs = 50;
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// The view's stand-in: takes the pane's commands and does nothing with them.
class Owner : public CWnd {
protected:
    bool OnCommand(WPARAM, LPARAM) override { return true; }
};

// Counts the paints of the picture control, so every timed action is known to have painted.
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

struct Fixture {
    Fixture()
    {
        // A picture with detail everywhere, so no part scales as a flat colour.
        if (!picture.Create(SIZE{kWidth, kHeight}, 24))
            std::abort();
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = picture.GetRow(y);
            for (int x = 0; x < kWidth; ++x) {
                row[3 * x] = uint8_t(x * 7 + y);
                row[3 * x + 1] = uint8_t(y * 5 + (x >> 3));
                row[3 * x + 2] = uint8_t((x ^ y) & 0xFF);
            }
        }
        // Areas as people draw them: small details, mid-sized regions, one across most of it,
        // in every shape.
        areas = {CAnoArea(RECT{120, 200, 520, 480}, kAnoShapeRect),
                 CAnoArea(RECT{4200, 2900, 5900, 3950}, kAnoShapeEllipse),
                 CAnoArea(RECT{2800, 1800, 2900, 1860}, kAnoShapeRoundRect),
                 CAnoArea(RECT{300, 300, 5700, 3700}, kAnoShapeRect),
                 CAnoArea(RECT{1500, 600, 3100, 2400}, kAnoShapeEllipse)};
        CAnoPointArray points;
        for (const POINT p : {POINT{3000, 500}, POINT{4500, 900}, POINT{4100, 2200}, POINT{3200, 2000}, POINT{3000, 500}})
            points.Add(p);
        CAnoArea polygon;
        polygon.SetPolygon(points);
        areas.push_back(polygon);

        owner.resize(520, 900);
        pane = new APhotoImgPane(&owner);
        pane->setGeometry(0, 0, 520, 900);
        pane->SetOwner(&owner);
        pane->GetImageCtrl()->installEventFilter(&counter);
        owner.show();
        Select(-1);
        Settle();
    }
    // Runs what the action left queued: the posted commands and the painting.
    static void Settle() { QApplication::processEvents(); }

    // What the view does when the selection changes to the annotation (-1: none).
    void Select(int index)
    {
        const CAnoArea area = index >= 0 ? areas[size_t(index)] : CAnoArea();
        pane->SetImage(&picture, true);
        pane->SetSingleArea(area);
        if (area.GetRect().IsEmpty()) {
            pane->ClearZoomArea();
            pane->SetHoverTracking(true);
        } else {
            pane->SetZoomArea(area.GetRect());
            pane->SetHoverTracking(false);
        }
        pane->UpdateUI();
    }

    CDib picture;
    std::vector<CAnoArea> areas;
    PaintCounter counter;
    Owner owner;
    APhotoImgPane* pane = nullptr;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

double Millis(const std::function<void()>& action)
{
    const int paints = TheFixture().counter.paints;
    const auto t0 = std::chrono::steady_clock::now();
    action();
    Fixture::Settle();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (TheFixture().counter.paints == paints)
        std::abort(); // nothing painted: the figure would not be the user's wait
    return ms;
}

// From one annotation to the next: each switch zooms onto another area.
void BM_SwitchBetweenAnnotations(benchmark::State& state)
{
    Fixture& f = TheFixture();
    std::vector<double> times;
    const int count = int(f.areas.size());
    for (int round = 0; round < 6 * count; ++round)
        times.push_back(Millis([&] { f.Select(round % count); }));
    benchcmp::ActionTimes(state, times, kGoalMs);
}

// Between an annotation and none: zoomed onto the area, then the whole picture fitted again.
void BM_SelectAndDeselect(benchmark::State& state)
{
    Fixture& f = TheFixture();
    std::vector<double> times;
    const int count = int(f.areas.size());
    for (int round = 0; round < 6 * count; ++round)
        times.push_back(Millis([&] { f.Select(round % 2 == 0 ? (round / 2) % count : -1); }));
    benchcmp::ActionTimes(state, times, kGoalMs);
}

BENCHMARK(BM_SwitchBetweenAnnotations)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAndDeselect)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RegisterResourceModule(VelostraPIResources());
    return benchcmp::Main(argc, argv);
}
