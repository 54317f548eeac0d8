// The image pane in a real window on the X server, driven with the server's own pointer and
// keyboard (xdotool): areas drawn, a text, a sound and a picture added through the editors,
// the annotations under the pointer marked and unmarked, zoomed onto an area and turned;
// screenshots of each step are kept.
#include "ui/panes/APhotoImgPane.h"

#include "controls/dialog/DialogEx.h"
#include "controls/tabctrl/TabCtrlEx.h"
#include "core/AppSettings.h"
#include "media/draw/ColorScheme.h"
#include "media/image/DibConvert.h"
#include "platform/gui/testmain/TestScreenshots.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/editors/ImageAnoEditor.h"
#include "ui/editors/SoundAnoEditor.h"
#include "ui/editors/TextAnoEditor.h"
#include "ui/editors/tests/EditorTestSupport.h"
#include "ui/panes/tests/ImgPaneTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString Num(int v)
{
    return QString::number(v);
}

QStringList Move(QPoint p)
{
    return {"mousemove", Num(p.x()), Num(p.y())};
}

// A harbour at dusk: sky, sea, a hill and a red house, so the screenshots show a picture.
void PaintScene(CImageBuffer& out, int width, int height)
{
    ASSERT_TRUE(out.Create(0, SIZE{width, height}, ImageType(11)));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.GetRowPointer(y);
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            const double hill = height * 0.55 - 60 * std::sin(x * 3.14159 / width);
            if (y < height / 2) {
                r = 250 - y / 3, g = 170 - y / 4, b = 120 + y / 3;
            } else {
                r = 30, g = 70 + (y - height / 2) / 4, b = 140;
            }
            if (y > hill && x < width * 2 / 3)
                r = 60, g = 120 + (x % 7), b = 50;
            if (x > 150 && x < 230 && y > 200 && y < 260)
                r = 200, g = 40, b = 30;
            row[3 * x + 0] = uint8_t(b);
            row[3 * x + 1] = uint8_t(g);
            row[3 * x + 2] = uint8_t(r);
        }
    }
}

class ImgPaneOnX : public ::testing::Test {
protected:
    ImgPaneOnX()
    {
        CDialogEx::SetDefaultBkColor(GetSchemeSysColor(COLOR_BTNFACE));
        GetAppSettings().userName = "Kanako";
        folder = env.Folder("files");
        EXPECT_EQ(RunCommand({"sox", "-V1", "-r", "11025", "-n", "-b", "8", "-c", "1", folder + "/tone.wav", "synth", "0.3", "sine", "440"})
                      .status,
                  0);
        EXPECT_EQ(RunPythonOracle("import sys; from PIL import Image; Image.new('RGB', (320, 240), (40, 90, 200))"
                                  ".save(sys.argv[1] + '/photo.jpg')",
                                  {folder})
                      .status,
                  0);
        host = std::make_unique<ImgPaneHost>(QSize(440, 660), 640, 480);
        PaintScene(host->content.GetMainImage(), 640, 480);
        EXPECT_TRUE(CreateDibFromImage(host->content.GetMainImage(), host->bitmap));
        host->pane->SetImage(&host->bitmap, true);
        host->setWindowTitle(QStringLiteral("image pane"));
        host->move(40, 40);
        host->show();
        EXPECT_TRUE(WaitUntilShown(host.get()));
        pane = host->pane;
        ctrl = pane->GetImageCtrl();
    }
    ~ImgPaneOnX() override
    {
        host.reset();
        GetAppSettings().userName.clear();
        CDialogEx::SetDefaultBkColor(kNoColor);
    }

    // Moves of the real pointer apart in time, so the window system does not merge them.
    static void MoveGap() { QTest::qWait(40); }
    QPoint Global(POINT image) const { return ctrl->mapToGlobal(ControlPoint(ctrl, image)); }
    // Draws with the real pointer from one picture point to another.
    void Draw(POINT from, POINT to)
    {
        ASSERT_EQ(RunXdoTool(Move(Global(from)) << "mousedown" << "1"), 0);
        for (int i = 1; i <= 5; ++i) {
            const POINT p{from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5};
            ASSERT_EQ(RunXdoTool(Move(Global(p))), 0);
            MoveGap();
        }
        ASSERT_EQ(RunXdoTool({"mouseup", "1"}), 0);
        EXPECT_TRUE(WaitUntil([&] { return !ctrl->IsDragging() && !pane->GetFirstArea().GetRect().IsEmpty(); }));
    }
    void Click(QWidget* widget, QPoint at)
    {
        ASSERT_EQ(RunXdoTool(Move(widget->mapToGlobal(at)) << "click" << "1"), 0);
    }
    void ClickTab(int tab)
    {
        RECT r{};
        ASSERT_TRUE(pane->GetTabCtrl()->GetItemRect(tab, &r));
        Click(pane->GetTabCtrl(), QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        EXPECT_TRUE(WaitUntil([&] { return pane->GetEditor(tab)->isVisible(); }));
    }
    void ClickAdd(int tab)
    {
        auto* add = qobject_cast<QPushButton*>(pane->GetEditor(tab)->GetDlgItem(IDC_ANO_ADD));
        pane->UpdateUI();
        ASSERT_TRUE(WaitUntil([&] { return add->isEnabled(); }));
        Click(add, add->rect().center());
    }
    void PickFile(int tab, const std::string& name)
    {
        auto* editor = static_cast<CFileAnoEditor*>(pane->GetEditor(tab));
        editor->SetCurrentFolder(folder);
        CFileListCtrl* list = editor->GetFileList();
        Click(list->viewport(), editortest::ItemCentre(list, name));
        EXPECT_TRUE(WaitUntil([&] { return editor->GetSelectedFile() == folder + "/" + name; }));
    }

    editortest::EditorEnvironment env;
    std::string folder;
    std::unique_ptr<ImgPaneHost> host;
    APhotoImgPane* pane = nullptr;
    CImageCtrl* ctrl = nullptr;
};

TEST_F(ImgPaneOnX, DrawAddHoverZoomAndTurnWithTheRealPointer)
{
    SaveScreenScreenshot(host.get(), "imgpane_start");

    // A rectangle round the house, and a note about it.
    Draw(POINT{140, 190}, POINT{240, 270});
    SaveScreenScreenshot(host.get(), "imgpane_area_drawn");
    auto* edit = static_cast<CTextAnoEditor*>(pane->GetEditor(APhotoImgPane::kTextTab))->GetEdit();
    Click(edit, QPoint(20, 10));
    EXPECT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
    ASSERT_EQ(RunXdoTool({"type", "--delay", "20", "red house"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return edit->toPlainText() == "red house"; }));
    ClickAdd(APhotoImgPane::kTextTab);
    ASSERT_TRUE(WaitUntil([&] { return host->content.GetEntries().size() == 1; }));
    EXPECT_EQ(host->content.GetEntries()[0].GetItem().GetText(), "red house");

    // An ellipse over the sea with a sound, below the note.
    host->parentEntry = 0;
    pane->SetToolMode(APhotoImgPane::kToolEllipse);
    Draw(POINT{400, 300}, POINT{600, 420});
    ClickTab(APhotoImgPane::kSoundTab);
    PickFile(APhotoImgPane::kSoundTab, "tone.wav");
    SaveScreenScreenshot(host.get(), "imgpane_sound_editor");
    ClickAdd(APhotoImgPane::kSoundTab);
    ASSERT_TRUE(WaitUntil([&] { return host->content.GetEntries().size() == 2; }));
    EXPECT_EQ(host->content.GetEntries()[1].GetLevel(), 1);

    // A freehand line round the hill with a picture.
    pane->SetToolMode(APhotoImgPane::kToolFreehand);
    ASSERT_EQ(RunXdoTool(Move(Global(POINT{40, 300})) << "mousedown" << "1"), 0);
    for (const POINT p : {POINT{150, 240}, POINT{300, 230}, POINT{380, 320}, POINT{200, 400}, POINT{60, 380}}) {
        ASSERT_EQ(RunXdoTool(Move(Global(p))), 0);
        MoveGap();
    }
    ASSERT_EQ(RunXdoTool({"mouseup", "1"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return pane->GetFirstArea().GetShape() == kAnoShapePolygon && !ctrl->IsDragging(); }));
    ClickTab(APhotoImgPane::kImageTab);
    PickFile(APhotoImgPane::kImageTab, "photo.jpg");
    SaveScreenScreenshot(host.get(), "imgpane_image_editor");
    ClickAdd(APhotoImgPane::kImageTab);
    ASSERT_TRUE(WaitUntil([&] { return host->content.GetEntries().size() == 3; }, 20000));
    EXPECT_EQ(host->content.GetEntries()[2].GetItem().GetKind(), kAnoKindImage);
    EXPECT_EQ(host->content.GetEntries()[2].GetItem().GetArea().GetShape(), kAnoShapePolygon);

    // With nothing selected the annotations under the pointer are marked, until it leaves.
    host->SelectEntry(-1);
    for (const POINT p : {POINT{200, 250}, POINT{203, 252}, POINT{206, 254}}) {
        ASSERT_EQ(RunXdoTool(Move(Global(p))), 0);
        MoveGap();
    }
    EXPECT_TRUE(WaitUntil([&] { return pane->GetAreas().size() == 2; }));
    SaveScreenScreenshot(host.get(), "imgpane_hover");
    ASSERT_EQ(RunXdoTool(Move(host->mapToGlobal(QPoint(host->width() - 3, host->height() - 3)))), 0);
    EXPECT_TRUE(WaitUntil([&] { return host->CountNotice(ICN_MOUSELEAVE) >= 1; }));
    EXPECT_TRUE(pane->GetFirstArea().GetRect().IsEmpty());

    // The note selected: the view zooms onto its area; one step further through the menu.
    host->SelectEntry(0);
    EXPECT_TRUE(pane->IsZoomFlagSet());
    QTest::qWait(100);
    SaveScreenScreenshot(host.get(), "imgpane_zoomed");
    const int64_t zoom = ctrl->GetZoom();
    // The menu runs its own loop: it is answered from a timer inside that loop.
    bool menuShown = false;
    editortest::EveryFewMs([&] {
        if (!QApplication::activePopupWidget())
            return false;
        menuShown = true;
        QTest::qWait(100);
        SaveScreenScreenshot(host.get(), "imgpane_context_menu");
        EXPECT_EQ(RunXdoTool({"key", "Down", "Down", "Return"}), 0);
        return true;
    }, 10000);
    ASSERT_EQ(RunXdoTool(Move(Global(POINT{190, 230})) << "click" << "3"), 0);
    EXPECT_TRUE(WaitUntil([&] { return ctrl->GetZoom() == zoom * 10 / 9; }, 10000));
    EXPECT_TRUE(menuShown);

    host->Rotate(APhotoImgPane::kRotateRight);
    QTest::qWait(100);
    SaveScreenScreenshot(host.get(), "imgpane_turned");
    EXPECT_EQ(pane->GetFirstArea(), host->content.GetEntries()[0].GetItem().GetArea());
}

} // namespace
