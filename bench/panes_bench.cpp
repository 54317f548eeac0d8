// The comment pane with a full outline: adding the 256th annotation, dragging it to the top of
// the tree, and switching the selection between annotations by clicks, each as a user does it
// (mouse events, the owner's posted notices handled, the pane painted). Milliseconds per
// action against the goal of 50 ms, so the pane never lags the pointer. There is no outside
// library doing the same work, so these are figures of our own, not comparisons.
#include "Compare.h"

#include "core/AppSettings.h"
#include "media/image/ImageBuffer.h"
#include "media/sound/Wave.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WndBase.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoTree.h"

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <functional>
#include <vector>

namespace {

constexpr double kGoalMs = 50;

// The folder of the voice file the sound annotations are made from; removed at the end.
std::string g_scratch;

// The view's stand-in: takes the pane's commands and does nothing with them.
class Owner : public CWnd {
protected:
    bool OnCommand(WPARAM, LPARAM) override { return true; }
};

CAnoItem MakeItem(int i)
{
    const SYSTEMTIME now = CAnoItem::GetLocalTime();
    const RECT area{10 + i, 20 + i, 300 + i * 3, 200 + i * 2};
    if (i % 8 == 3) {
        CAnoItem item(kAnoKindImage, "bench", now, CAnoArea(area, kAnoShapeRect));
        CImageBuffer picture;
        picture.Create(kStorageHeap, SIZE{640, 480}, kImageTypeBgr24);
        for (int y = 0; y < 480; ++y) {
            uint8_t* row = picture.GetRowPointer(y);
            for (int x = 0; x < 640 * 3; ++x)
                row[x] = uint8_t((x * 7 + y * 3 + i) & 0xFF);
        }
        item.SetImage("/pictures/detail" + std::to_string(i) + ".jpg", picture);
        return item;
    }
    if (i % 8 == 5) {
        // Two seconds of recorded voice.
        static const std::string path = [] {
            char folder[] = "/tmp/pvx-bench.XXXXXX";
            if (!mkdtemp(folder))
                std::abort();
            g_scratch = folder;
            const std::string file = g_scratch + "/voice.wav";
            CWave wave;
            wave.SetFormat(11025, 8, 11025 * 2);
            wave.SaveToFile(file);
            return file;
        }();
        CAnoItem item(kAnoKindSound, "bench", now, CAnoArea(area, kAnoShapeEllipse));
        if (!item.SetSoundFile(path))
            std::abort();
        return item;
    }
    CAnoItem item(kAnoKindText, "bench", now, CAnoArea(area, kAnoShapeRect));
    std::string text = "注釈 " + std::to_string(i) + ": 港の北側、灯台の下に停泊している漁船";
    if (i % 3 == 0)
        text += "。左から三隻目の船は船名が読める。背後の倉庫の屋根は最近塗り直されたようで、色が周囲より明るい。";
    item.SetTextAnnotation(text);
    return item;
}

struct Fixture {
    Fixture()
    {
        GetAppSettings().showDateTime = 1;
        owner.resize(760, 900);
        pane = new APhotoCommentPane(&owner);
        pane->setGeometry(0, 0, 760, 900);
        pane->SetOwner(&owner);
        pane->SetContentLoaded(true);
        CAnoEntryArray entries;
        for (int i = 0; i < 255; ++i)
            entries.emplace_back(i % 4 == 0 ? 0 : (i % 4 == 1 ? 1 : (i % 4 == 2 ? 2 : 1)), MakeItem(i));
        pane->SetContent(entries);
        owner.show();
        QApplication::processEvents();
        tree = pane->GetTree();
    }
    // Runs what the action left queued: the owner's notices and the painting.
    static void Settle() { QApplication::processEvents(); }

    Owner owner;
    APhotoCommentPane* pane = nullptr;
    CAPhotoTree* tree = nullptr;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

QPoint TextPoint(CAPhotoTree* tree, int index)
{
    const RECT r = tree->GetTextRect(index);
    return QPoint(r.left + 10, r.top + 8);
}

double Millis(const std::function<void()>& action)
{
    const auto t0 = std::chrono::steady_clock::now();
    action();
    Fixture::Settle();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The 256th annotation added at the end of the outline (taken out again, untimed, before the
// next round).
void BM_Add256thAnnotation(benchmark::State& state)
{
    Fixture& f = TheFixture();
    std::vector<double> times;
    const CAnoItem item = MakeItem(255);
    for (int round = 0; round < 12; ++round) {
        f.pane->ClearSelection(false);
        Fixture::Settle();
        times.push_back(Millis([&] {
            if (f.pane->InsertItem(item) != 256)
                std::abort();
        }));
        f.tree->SetCheckState(256, 1, false);
        f.tree->DeleteChecked();
    }
    benchcmp::ActionTimes(state, times, kGoalMs);
}

// The 256th annotation dragged from the bottom of the tree to its top with the mouse: pressed
// on its row, moved over the first row (the tree scrolled to show it), released.
void BM_Drag256thAnnotationToTheTop(benchmark::State& state)
{
    Fixture& f = TheFixture();
    std::vector<double> times;
    const CAnoItem item = MakeItem(255);
    QWidget* client = f.tree->viewport();
    for (int round = 0; round < 12; ++round) {
        f.pane->ClearSelection(false);
        if (f.pane->InsertItem(item) != 256)
            std::abort();
        Fixture::Settle();
        times.push_back(Millis([&] {
            QTest::mousePress(client, Qt::LeftButton, {}, TextPoint(f.tree, 256));
            Fixture::Settle();
            f.tree->EnsureVisible(1);
            QTest::mouseMove(client, TextPoint(f.tree, 1));
            Fixture::Settle();
            QTest::mouseRelease(client, Qt::LeftButton, {}, TextPoint(f.tree, 1));
        }));
        if (f.tree->GetAnoItem(1).GetText() != item.GetText())
            std::abort();
        f.tree->CheckAll(false);
        f.tree->SetCheckState(1, 1, false);
        f.tree->DeleteChecked();
    }
    benchcmp::ActionTimes(state, times, kGoalMs);
}

// Clicks that move the selection between annotations on the screen, far and near.
void BM_SwitchSelectionByClicks(benchmark::State& state)
{
    Fixture& f = TheFixture();
    f.pane->ClearSelection(false);
    f.tree->EnsureVisible(1);
    Fixture::Settle();
    std::vector<int> visible;
    for (int i = 1; i <= f.tree->GetItemCount(); ++i) {
        const RECT r = f.tree->GetItemRect(i);
        if (r.top >= 0 && r.bottom <= f.tree->viewport()->height())
            visible.push_back(i);
    }
    std::vector<double> times;
    QWidget* client = f.tree->viewport();
    for (int round = 0; round < 40; ++round) {
        const int index = visible[size_t(round * 7) % visible.size()];
        times.push_back(Millis([&] { QTest::mouseClick(client, Qt::LeftButton, {}, TextPoint(f.tree, index)); }));
        if (f.tree->GetCurrent() != index)
            f.pane->ClearSelection(false);
    }
    benchcmp::ActionTimes(state, times, kGoalMs);
}

BENCHMARK(BM_Add256thAnnotation)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drag256thAnnotationToTheTop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchSelectionByClicks)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RegisterResourceModule(VelostraPIResources());
    const int result = benchcmp::Main(argc, argv);
    if (!g_scratch.empty())
        std::filesystem::remove_all(g_scratch);
    return result;
}
