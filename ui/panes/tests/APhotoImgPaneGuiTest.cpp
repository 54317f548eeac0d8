// The image pane driven as a user drives it, inside a window standing in for the view with a
// real document: areas drawn with every tool, annotations of each kind added through the
// editors at several outline levels (and kept through a save), sounds and pictures that cannot
// be read adding nothing, zoom steps and zooming onto areas, quarter turns, hover marks, drops,
// the context menu and the keys.
#include "ui/panes/APhotoImgPane.h"

#include "controls/tabctrl/TabCtrlEx.h"
#include "core/AppSettings.h"
#include "media/draw/ColorScheme.h"
#include "platform/gui/Clipboard.h"
#include "platform/system/testsupport/RunCommand.h"
#include "ui/dialogs/ImportProgressDlog.h"
#include "ui/editors/ImageAnoEditor.h"
#include "ui/editors/SoundAnoEditor.h"
#include "ui/editors/TextAnoEditor.h"
#include "ui/editors/tests/EditorTestSupport.h"
#include "ui/panes/AnoAreaTransform.h"
#include "ui/panes/DroppedFiles.h"
#include "ui/panes/tests/ImgPaneTestSupport.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using editortest::EveryFewMs;
using editortest::MessageCatcher;
using editortest::ModalDialog;
using editortest::PictureLoadHold;

namespace {

constexpr UINT kAdd = 307;
constexpr UINT kClear = 198;
constexpr UINT kDeselect = 312;
constexpr UINT kDelete = 32787;
constexpr UINT kCopy = 57634;
constexpr UINT kCut = 57635;
constexpr UINT kPaste = 57637;
constexpr UINT kUndo = 57643;
constexpr UINT kWaveFailedMessage = 6290;
constexpr UINT kUnsupportedImageMessage = 6260;

// Sounds and pictures for the editors, and files that look like them but are not.
const char* const kMakeFiles = R"(
import sys
from PIL import Image
d = sys.argv[1]
Image.new('RGB', (320, 240), (220, 20, 20)).save(d + '/photo.jpg', quality=95)
Image.new('RGB', (320, 240), (20, 20, 220)).save(d + '/plain.tif')
whole = open(d + '/plain.tif', 'rb').read()
open(d + '/cut.tif', 'wb').write(whole[:len(whole) // 2])
open(d + '/notes.wav', 'wb').write(b'not a sound at all')
tone = open(d + '/tone.wav', 'rb').read()
open(d + '/cut.wav', 'wb').write(tone[:30])
)";

QPushButton* Button(CAnoEditor* editor, UINT id)
{
    return qobject_cast<QPushButton*>(editor->GetDlgItem(id));
}

bool IsRed(QRgb c)
{
    return qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 0;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    return QTest::qWaitFor(done, ms);
}

class ImgPaneTest : public ::testing::Test {
protected:
    ImgPaneTest()
    {
        GetAppSettings().userName = "tester";
        folder = env.Folder("files");
        EXPECT_EQ(RunCommand({"sox", "-V1", "-r", "11025", "-n", "-b", "8", "-c", "1", folder + "/tone.wav", "synth", "0.3", "sine", "440"})
                      .status,
                  0);
        EXPECT_EQ(RunPythonOracle(kMakeFiles, {folder}).status, 0);
        host.ShowAll();
        pane = host.pane;
        ctrl = pane->GetImageCtrl();
        // The tests step the control's timer themselves.
        ctrl->KillTimer(kImageCtrlAntsTimer);
    }
    ~ImgPaneTest() override { GetAppSettings().userName.clear(); }

    // Draws an area from one picture point to another with the current tool.
    void Draw(POINT from, POINT to)
    {
        DragOn(ctrl, ControlPoint(ctrl, from), ControlPoint(ctrl, to));
        QApplication::processEvents();
    }
    CAnoEditor* Editor(int tab) { return pane->GetEditor(tab); }
    void ClickTab(int tab)
    {
        RECT r{};
        ASSERT_TRUE(pane->GetTabCtrl()->GetItemRect(tab, &r));
        QTest::mouseClick(pane->GetTabCtrl(), Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    void TypeText(const QString& text)
    {
        auto* edit = static_cast<CTextAnoEditor*>(Editor(APhotoImgPane::kTextTab))->GetEdit();
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    // Picks a file in a file editor's list.
    void PickFile(int tab, const std::string& name)
    {
        auto* editor = static_cast<CFileAnoEditor*>(Editor(tab));
        editor->SetCurrentFolder(folder);
        editortest::ClickItem(editor->GetFileList(), name);
    }
    void ClickAdd(int tab)
    {
        pane->UpdateUI();
        QPushButton* add = Button(Editor(tab), IDC_ANO_ADD);
        ASSERT_TRUE(add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
    }
    size_t EntryCount() const { return host.content.GetEntries().size(); }

    editortest::EditorEnvironment env;
    std::string folder;
    ImgPaneHost host{QSize(420, 640), 640, 480};
    APhotoImgPane* pane = nullptr;
    CImageCtrl* ctrl = nullptr;
};

TEST_F(ImgPaneTest, StartsWithThePictureFittedAndTheTextEditorInFront)
{
    EXPECT_EQ(ctrl->GetDlgCtrlID(), UINT(IDC_IMAGECTRL));
    EXPECT_TRUE(ctrl->IsZoomMode());
    EXPECT_EQ(ctrl->GetZoom(), ctrl->GetFitZoom());
    EXPECT_EQ(ctrl->GetMouseMode(), kMouseModeArea);
    EXPECT_EQ(ctrl->GetMarkColor(), RGB(85, 127, 170));
    EXPECT_EQ(ctrl->GetScrollState(SB_HORZ).shown || ctrl->GetScrollState(SB_VERT).shown, false);
    EXPECT_EQ(pane->GetToolMode(), APhotoImgPane::kToolRect);

    CTabCtrlEx* tab = pane->GetTabCtrl();
    ASSERT_EQ(tab->GetItemCount(), 3);
    EXPECT_EQ(tab->GetItemText(0), "テキスト");
    EXPECT_EQ(tab->GetItemText(1), "音声");
    EXPECT_EQ(tab->GetItemText(2), "画像");
    const int kinds[] = {kAnoKindText, kAnoKindSound, kAnoKindImage};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Editor(i)->GetAnoKind(), kinds[i]);
        EXPECT_EQ(Editor(i)->isVisible(), i == 0);
    }
    ClickTab(APhotoImgPane::kSoundTab);
    EXPECT_EQ(pane->GetCurrentEditor(), Editor(APhotoImgPane::kSoundTab));
    EXPECT_TRUE(Editor(APhotoImgPane::kSoundTab)->isVisible());
    EXPECT_FALSE(Editor(APhotoImgPane::kTextTab)->isVisible());
}

// The picture square over the editor band, the control 5 inside it and centred, the tab strip
// below; the picture stays fitted through resizes until the user zooms.
TEST_F(ImgPaneTest, LayoutKeepsThePictureSquareAboveTheEditors)
{
    RECT header{};
    ASSERT_TRUE(pane->GetTabCtrl()->GetItemRect(0, &header));
    int editorHeight = 0;
    for (int i = 0; i < 3; ++i)
        editorHeight = std::max(editorHeight, Editor(i)->GetMinHeight());
    const int band = editorHeight + header.bottom + 6;
    for (const QSize size : {QSize(420, 640), QSize(700, 500), QSize(300, 900), QSize(150, 200)}) {
        SCOPED_TRACE(size.width());
        pane->resize(size);
        QApplication::processEvents();
        const int side = std::max(160, std::min(size.width() - 4, size.height() - 4 - band - 4));
        EXPECT_EQ(pane->GetImageSquare(), QRect(2, 2, side, side));
        EXPECT_EQ(ctrl->geometry(), QRect((size.width() - (side - 10)) / 2, 7, side - 10, side - 10));
        EXPECT_EQ(pane->GetTabCtrl()->geometry(), QRect(QPoint(2, side + 4), QPoint(size.width() - 1, size.height() - 3)));
        EXPECT_EQ(Editor(0)->geometry().top(), header.bottom + 3);
        EXPECT_EQ(ctrl->GetZoom(), ctrl->GetFitZoom());
    }
    EXPECT_EQ(pane->GetMinimumSize(), QSize(164, 160 + band + 8));
}

struct ToolCase {
    UINT tool;
    int32_t shape;
};

// Each tool's area is the next annotation's area: its shape, the notices the view gets while
// drawing, and the outline painted red on the picture.
TEST_F(ImgPaneTest, DrawnAreasTakeTheShapeOfTheTool)
{
    const ToolCase cases[] = {{APhotoImgPane::kToolRect, kAnoShapeRect},
                              {APhotoImgPane::kToolRoundRect, kAnoShapeRoundRect},
                              {APhotoImgPane::kToolEllipse, kAnoShapeEllipse}};
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.tool);
        pane->SetToolMode(c.tool);
        host.Clear();
        Draw(POINT{100, 120}, POINT{400, 300});
        const CCornerRect drawn = ctrl->GetActiveArea();
        ASSERT_FALSE(drawn.IsEmpty());
        EXPECT_EQ(pane->GetFirstArea(), CAnoArea(drawn.GetRect(), c.shape));
        ASSERT_GE(host.notices.size(), 2u);
        EXPECT_EQ(host.notices.front(), ICN_AREACHANGING);
        EXPECT_EQ(host.notices.back(), ICN_AREACHANGED);
        EXPECT_EQ(host.lastNoticeArea, drawn);
        // The outline's leftmost point lies on the left edge halfway down, for every shape.
        const QImage screen = GrabControl(ctrl);
        const RECT client = ctrl->ImageToClient(drawn.GetRect());
        const QPoint left = QPoint(client.left, (client.top + client.bottom) / 2) + ctrl->GetClientOrigin();
        EXPECT_TRUE(IsRed(screen.pixel(left))) << std::hex << screen.pixel(left);
        EXPECT_FALSE(IsRed(screen.pixel(left + QPoint(20, 0))));
    }

    // Freehand: the line drawn, closed when the button comes up.
    pane->SetToolMode(APhotoImgPane::kToolFreehand);
    EXPECT_EQ(ctrl->GetMouseMode(), kMouseModeLasso);
    const POINT path[] = {{200, 100}, {400, 150}, {300, 350}, {150, 300}};
    QTest::mousePress(ctrl, Qt::LeftButton, {}, ControlPoint(ctrl, path[0]));
    for (const POINT& p : path)
        QTest::mouseMove(ctrl, ControlPoint(ctrl, p));
    QTest::mouseRelease(ctrl, Qt::LeftButton, {}, ControlPoint(ctrl, path[3]));
    const CAnoArea& line = pane->GetFirstArea();
    EXPECT_EQ(line.GetShape(), kAnoShapePolygon);
    const std::vector<POINT>& points = line.GetPoints().Points();
    ASSERT_GE(points.size(), 5u);
    EXPECT_EQ(points.front(), points.back());
    EXPECT_EQ(line.GetRect(), line.GetPoints().GetBoundingRect());
    EXPECT_EQ(host.notices.back(), ICN_AREACHANGED);
}

// Annotations of every kind made through the editors, each below the one before, then one at
// the top again; the document keeps them through a save.
TEST_F(ImgPaneTest, AnnotationsOfEachKindGoInAtTheirOutlineLevels)
{
    TypeText("first note");
    pane->UpdateUI();
    EXPECT_FALSE(Button(Editor(0), IDC_ANO_ADD)->isEnabled()) << "no area drawn yet";
    EXPECT_FALSE(pane->IsCommandEnabled(kAdd));
    Draw(POINT{40, 40}, POINT{200, 160});
    const RECT first = pane->GetFirstArea().GetRect();
    ClickAdd(APhotoImgPane::kTextTab);
    ASSERT_TRUE(WaitFor([&] { return EntryCount() == 1; }));

    host.parentEntry = 0;
    pane->SetToolMode(APhotoImgPane::kToolEllipse);
    Draw(POINT{300, 60}, POINT{500, 200});
    const RECT second = pane->GetFirstArea().GetRect();
    ClickTab(APhotoImgPane::kSoundTab);
    PickFile(APhotoImgPane::kSoundTab, "tone.wav");
    ClickAdd(APhotoImgPane::kSoundTab);
    ASSERT_TRUE(WaitFor([&] { return EntryCount() == 2; }));

    host.parentEntry = 1;
    pane->SetToolMode(APhotoImgPane::kToolRect);
    Draw(POINT{100, 250}, POINT{260, 400});
    ClickTab(APhotoImgPane::kImageTab);
    PickFile(APhotoImgPane::kImageTab, "photo.jpg");
    ClickAdd(APhotoImgPane::kImageTab);
    ASSERT_TRUE(WaitFor([&] { return EntryCount() == 3; }));

    host.parentEntry = -1;
    ClickTab(APhotoImgPane::kTextTab);
    TypeText("back at the top");
    Draw(POINT{400, 300}, POINT{600, 460});
    ClickAdd(APhotoImgPane::kTextTab);
    ASSERT_TRUE(WaitFor([&] { return EntryCount() == 4; }));

    const CAnoEntryArray& entries = host.content.GetEntries();
    const int levels[] = {0, 1, 2, 0};
    const int kinds[] = {kAnoKindText, kAnoKindSound, kAnoKindImage, kAnoKindText};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].GetLevel(), levels[i]);
        const CAnoItem& item = entries[i].GetItem();
        EXPECT_EQ(item.GetKind(), kinds[i]);
        EXPECT_EQ(item.GetAuthor(), "tester");
        EXPECT_EQ(item.GetTime().wYear, CAnoItem::GetLocalTime().wYear);
    }
    EXPECT_EQ(entries[0].GetItem().GetText(), "first note");
    EXPECT_EQ(entries[0].GetItem().GetArea(), CAnoArea(first, kAnoShapeRect));
    EXPECT_EQ(entries[1].GetItem().GetArea(), CAnoArea(second, kAnoShapeEllipse));
    EXPECT_EQ(entries[1].GetItem().GetText(), "tone");
    const std::vector<uint8_t> wave = ReadFile(folder + "/tone.wav");
    EXPECT_TRUE(std::equal(wave.begin(), wave.end(), entries[1].GetItem().GetAttachment().begin(),
                           entries[1].GetItem().GetAttachment().end()));
    CImageBuffer picture;
    ASSERT_TRUE(entries[2].GetItem().GetImage(picture));
    EXPECT_EQ(picture.GetWidth(), 320);
    EXPECT_EQ(entries[3].GetItem().GetText(), "back at the top");
    // Each add empties the editors.
    EXPECT_TRUE(static_cast<CTextAnoEditor*>(Editor(0))->GetEdit()->toPlainText().isEmpty());

    CAPhotoContent reread;
    reread.LoadFromBytes(host.content.BuildFileBytes());
    ASSERT_EQ(reread.GetEntries().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reread.GetEntries()[i].GetLevel(), levels[i]);
        EXPECT_EQ(reread.GetEntries()[i].GetItem().GetArea(), entries[i].GetItem().GetArea());
        EXPECT_EQ(reread.GetEntries()[i].GetItem().GetKind(), kinds[i]);
    }
}

struct FailureCase {
    int tab;
    const char* file;
    UINT message;
};

// A sound or picture that cannot be read is not added: the user hears why once, the outline
// and the drawn area stay as they were so the user can pick another file.
TEST_F(ImgPaneTest, FilesThatCannotBeReadAddNothing)
{
    const FailureCase cases[] = {{APhotoImgPane::kSoundTab, "notes.wav", kWaveFailedMessage},
                                 {APhotoImgPane::kSoundTab, "cut.wav", kWaveFailedMessage},
                                 {APhotoImgPane::kImageTab, "cut.tif", kUnsupportedImageMessage}};
    Draw(POINT{40, 40}, POINT{200, 160});
    const CAnoArea area = pane->GetFirstArea();
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.file);
        MessageCatcher messages;
        pane->SelectEditor(c.tab);
        PickFile(c.tab, c.file);
        // The add command as the menu runs it.
        ASSERT_TRUE(pane->IsCommandEnabled(kAdd));
        host.ExecuteCommand(kAdd);
        QApplication::processEvents();
        EXPECT_EQ(EntryCount(), 0u);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_TRUE(messages.Showed(c.message));
        EXPECT_EQ(pane->GetFirstArea(), area);
        CAnoItem item;
        EXPECT_FALSE(pane->BuildAnnotation(item));
    }
}

TEST_F(ImgPaneTest, CancelledPictureLoadAddsNothingAndSaysNothing)
{
    MessageCatcher messages;
    Draw(POINT{40, 40}, POINT{200, 160});
    pane->SelectEditor(APhotoImgPane::kImageTab);
    PickFile(APhotoImgPane::kImageTab, "plain.tif");
    // The importer waits until Escape was pressed in the progress dialog.
    PictureLoadHold hold;
    int dialogs = 0;
    EveryFewMs([&] {
        auto* progress = ModalDialog<CImportProgressDlog>();
        if (!progress)
            return false;
        ++dialogs;
        QTest::keyClick(progress, Qt::Key_Escape);
        hold.Release();
        return true;
    });
    host.ExecuteCommand(kAdd);
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(EntryCount(), 0u);
    EXPECT_TRUE(messages.texts.empty());
}

// The user interface cannot add without an area (the add command is disabled then); the pane
// still gives such an annotation the whole picture and says so.
TEST_F(ImgPaneTest, AnnotationWithoutAreaTakesTheWholePicture)
{
    MessageCatcher messages;
    TypeText("no area");
    EXPECT_FALSE(pane->IsCommandEnabled(kAdd));
    CAnoItem item;
    ASSERT_TRUE(pane->BuildAnnotation(item));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.Showed(APhotoImgPane::kWholeImageMessage));
    EXPECT_EQ(messages.types.back() & 0xF0, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(item.GetArea(), CAnoArea(RECT{0, 0, 640, 480}, kAnoShapeRect));
    EXPECT_EQ(item.GetText(), "no area");
}

struct EnableCase {
    const char* state;
    UINT id;
    bool enabled;
};

TEST_F(ImgPaneTest, EnableRulesFollowAreaZoomPictureAndEditor)
{
    const auto check = [&](const char* state, std::initializer_list<std::pair<UINT, bool>> expected) {
        for (const auto& [id, enabled] : expected)
            EXPECT_EQ(pane->IsCommandEnabled(id), enabled) << state << ": " << id;
    };
    check("no area", {{kAdd, false}, {kClear, false}, {APhotoImgPane::kZoomToArea, false},
                      {APhotoImgPane::kResetZoom, false}, {APhotoImgPane::kZoom, false},
                      {APhotoImgPane::kZoomIn, true}, {APhotoImgPane::kZoomOut, true},
                      {APhotoImgPane::kRotateRight, true}, {APhotoImgPane::kRotateLeft, true},
                      {kCopy, false}, {kPaste, false}, {kCut, false}, {kUndo, false}, {kDelete, false}});
    TypeText("words");
    check("text typed", {{kAdd, false}, {kClear, true}});
    auto* edit = static_cast<CTextAnoEditor*>(Editor(0))->GetEdit();
    edit->selectAll();
    check("text selected", {{kCopy, true}, {kCut, true}, {kDelete, true}});
    // Copy of the selected text, taken by the editor with the focus.
    ASSERT_TRUE(pane->OnViewCommand(kCopy));
    EXPECT_EQ(QApplication::clipboard()->text(), "words");

    Draw(POINT{40, 40}, POINT{200, 160});
    check("area", {{kAdd, true}, {kClear, true}, {APhotoImgPane::kZoomToArea, true}, {APhotoImgPane::kZoom, true},
                   {APhotoImgPane::kResetZoom, false}, {kCopy, true}, {kPaste, true}});
    ASSERT_TRUE(pane->OnViewCommand(APhotoImgPane::kZoom));
    check("zoomed onto the area", {{APhotoImgPane::kZoomToArea, false}, {APhotoImgPane::kResetZoom, true},
                                   {APhotoImgPane::kZoom, true}, {kAdd, true}});
    EXPECT_TRUE(pane->IsZoomFlagSet());
    EXPECT_EQ(pane->GetToolMode(), APhotoImgPane::kToolHand);
    ASSERT_TRUE(pane->OnViewCommand(APhotoImgPane::kZoom));
    EXPECT_FALSE(pane->IsZoomFlagSet());
    EXPECT_EQ(pane->GetToolMode(), APhotoImgPane::kToolRect);

    // The file editors enable only the add command, with a file chosen; Delete deletes nothing.
    pane->SelectEditor(APhotoImgPane::kSoundTab);
    ctrl->setFocus();
    check("sound editor, no file", {{kAdd, false}, {kDelete, false}, {kUndo, false}});
    PickFile(APhotoImgPane::kSoundTab, "tone.wav");
    check("sound editor, file", {{kAdd, true}});
    EXPECT_TRUE(pane->OnViewCommand(kDelete));
    EXPECT_TRUE(std::filesystem::exists(folder + "/tone.wav"));

    pane->SetImage(nullptr, true);
    check("no picture", {{APhotoImgPane::kRotateRight, false}, {APhotoImgPane::kRotateLeft, false}});
}

// Zoom steps stop at the fitted view and at the bounds; zooming onto an area fills the control
// with it; a drag in progress ends before the picture moves.
TEST_F(ImgPaneTest, ZoomStepsStopAtTheFittedViewAndTheBounds)
{
    const int64_t fit = ctrl->GetFitZoom();
    // Below the fitted view a step in that would pass it returns to it instead.
    pane->SetZoomArea(RECT{0, 0, 640, 480});
    pane->ClearZoomArea();
    ctrl->SetZoom(fit * 95 / 100, TRUE);
    host.Clear();
    host.ExecuteCommand(APhotoImgPane::kZoomIn);
    QApplication::processEvents();
    EXPECT_EQ(host.Count(APhotoImgPane::kResetZoom), 1);
    EXPECT_EQ(ctrl->GetZoom(), fit);
    EXPECT_FALSE(pane->IsZoomFlagSet());

    // Out: 90 % of the fitted view is the lowest.
    host.ExecuteCommand(APhotoImgPane::kZoomOut);
    EXPECT_EQ(ctrl->GetZoom(), fit - fit / 10);
    EXPECT_EQ(pane->GetLowerZoomBound(), fit - fit / 10);
    EXPECT_FALSE(pane->IsCommandEnabled(APhotoImgPane::kZoomOut));
    pane->ZoomOut();
    EXPECT_EQ(ctrl->GetZoom(), fit - fit / 10);

    // In: steps of 10/9 up to twice the lower bound, centred on the picture without an area.
    pane->ResetZoom();
    int steps = 0;
    while (pane->IsCommandEnabled(APhotoImgPane::kZoomIn) && steps < 20) {
        const int64_t before = ctrl->GetZoom();
        host.ExecuteCommand(APhotoImgPane::kZoomIn);
        EXPECT_EQ(ctrl->GetZoom(), before * 10 / 9);
        ++steps;
    }
    EXPECT_EQ(steps, 6);
    EXPECT_GE(ctrl->GetZoom(), pane->GetUpperZoomBound());
    EXPECT_EQ(pane->GetUpperZoomBound(), 2 * (fit - fit / 10));
    const RECT client = ctrl->GetClientRect();
    POINT middle{};
    ctrl->ClientToImage(client.Width() / 2, client.Height() / 2, &middle);
    EXPECT_NEAR(middle.x, 320, 2);
    EXPECT_NEAR(middle.y, 240, 2);

    // Onto an area: it fills the control, and the steps may go to twice that.
    pane->ResetZoom();
    Draw(POINT{480, 360}, POINT{560, 400});
    host.ExecuteCommand(APhotoImgPane::kZoomToArea);
    EXPECT_EQ(ctrl->GetZoom(), client.Width() * int64_t(10000) / 80);
    EXPECT_EQ(ctrl->GetMouseMode(), kMouseModeHand);
    EXPECT_EQ(pane->GetUpperZoomBound(), 2 * ctrl->CalcFitZoom(RECT{480, 360, 560, 400}));
    ctrl->ClientToImage(client.Width() / 2, client.Height() / 2, &middle);
    EXPECT_NEAR(middle.x, 520, 1);
    EXPECT_NEAR(middle.y, 380, 1);
    // A zoom area of no size still zooms, as far as the control goes.
    pane->ResetZoom();
    pane->SetZoomArea(RECT{100, 100, 100, 100});
    EXPECT_EQ(ctrl->GetZoom(), 100000);

    // A drag under the held button ends before the zoom changes; the area is kept.
    pane->ResetZoom();
    host.Clear();
    QTest::mousePress(ctrl, Qt::LeftButton, {}, ControlPoint(ctrl, POINT{100, 100}));
    QTest::mouseMove(ctrl, ControlPoint(ctrl, POINT{200, 180}));
    ASSERT_TRUE(ctrl->IsDragging());
    host.ExecuteCommand(APhotoImgPane::kZoomIn);
    EXPECT_FALSE(ctrl->IsDragging());
    EXPECT_EQ(host.notices.back(), ICN_AREACHANGED);
    const CAnoArea kept = pane->GetFirstArea();
    QTest::mouseMove(ctrl, ControlPoint(ctrl, POINT{300, 300}));
    QTest::mouseRelease(ctrl, Qt::LeftButton, {}, ControlPoint(ctrl, POINT{300, 300}));
    EXPECT_EQ(pane->GetFirstArea(), kept);
}

// A quarter turn turns the picture, the area and the zoom area together, as the outline's own
// areas turn; zoomed, the view stays on the area.
TEST_F(ImgPaneTest, QuarterTurnsTakeTheAreasAlong)
{
    Draw(POINT{100, 50}, POINT{300, 150});
    TypeText("turned");
    ClickAdd(APhotoImgPane::kTextTab);
    ASSERT_TRUE(WaitFor([&] { return EntryCount() == 1; }));
    host.SelectEntry(0);
    ASSERT_TRUE(pane->IsZoomFlagSet());
    const RECT area = host.content.GetEntries()[0].GetItem().GetArea().GetRect();

    host.Rotate(APhotoImgPane::kRotateRight);
    EXPECT_EQ(host.bitmap.GetSize().cx, 480);
    EXPECT_EQ(host.bitmap.GetSize().cy, 640);
    const RECT turned{480 - area.bottom, area.left, 480 - area.top, area.right};
    EXPECT_EQ(pane->GetFirstArea().GetRect(), turned);
    EXPECT_EQ(pane->GetZoomArea(), turned);
    EXPECT_EQ(ctrl->GetActiveArea().GetRect(), turned);
    EXPECT_EQ(host.content.GetEntries()[0].GetItem().GetArea().GetRect(), turned);
    const RECT client = ctrl->GetClientRect();
    POINT middle{};
    ctrl->ClientToImage(client.Width() / 2, client.Height() / 2, &middle);
    EXPECT_NEAR(middle.x, (turned.left + turned.right) / 2, 1);
    EXPECT_NEAR(middle.y, (turned.top + turned.bottom) / 2, 1);

    host.Rotate(APhotoImgPane::kRotateLeft);
    EXPECT_EQ(host.bitmap.GetSize().cx, 640);
    EXPECT_EQ(pane->GetFirstArea().GetRect(), area);
    EXPECT_EQ(pane->GetZoomArea(), area);

    // Not zoomed, a turned picture is fitted again.
    host.SelectEntry(-1);
    host.Rotate(APhotoImgPane::kRotateLeft);
    EXPECT_EQ(ctrl->GetZoom(), ctrl->GetFitZoom());
    EXPECT_TRUE(pane->GetFirstArea().GetRect().IsEmpty());
}

// With hover tracking on, the pointer's picture point reaches the view, which marks the
// annotations under it; off, nothing is forwarded.
TEST_F(ImgPaneTest, HoverMarksTheAnnotationsUnderThePointer)
{
    const RECT areas[] = {{50, 50, 300, 200}, {200, 100, 400, 300}, {500, 350, 600, 450}};
    for (const RECT& r : areas)
        host.content.GetEntries().emplace_back(0, CAnoItem(kAnoKindText, "x", CAnoItem::GetLocalTime(), CAnoArea(r, 1)));
    host.SelectEntry(-1);
    ASSERT_TRUE(pane->IsHoverTracking());
    host.Clear();
    QTest::mouseMove(ctrl, ControlPoint(ctrl, POINT{250, 150}));
    QTest::mouseMove(ctrl, ControlPoint(ctrl, POINT{251, 151}));
    EXPECT_EQ(host.CountNotice(ICN_MOUSEMOVE), 1) << "the first move only enters";
    EXPECT_NEAR(host.lastNoticePoint.x, 251, 1);
    ASSERT_EQ(pane->GetAreas().size(), 2u);
    EXPECT_EQ(ctrl->GetAreaCount(), 2);
    const QImage screen = GrabControl(ctrl);
    for (int i = 0; i < 2; ++i) {
        const RECT c = ctrl->ImageToClient(areas[i]);
        EXPECT_TRUE(IsRed(screen.pixel(QPoint(c.left, (c.top + c.bottom) / 2) + ctrl->GetClientOrigin()))) << i;
    }
    QTest::mouseMove(ctrl, ControlPoint(ctrl, POINT{550, 400}));
    EXPECT_EQ(pane->GetAreas().size(), 1u);

    // The pointer leaves: the marks go.
    QTest::mouseMove(&host, QPoint(host.width() - 2, host.height() - 2));
    ctrl->SendMessage(WM_TIMER, kImageCtrlAntsTimer);
    EXPECT_EQ(host.CountNotice(ICN_MOUSELEAVE), 1);
    EXPECT_TRUE(pane->GetFirstArea().GetRect().IsEmpty());

    host.SelectEntry(0);
    EXPECT_FALSE(pane->IsHoverTracking());
    host.Clear();
    QTest::mouseMove(ctrl, ControlPoint(ctrl, POINT{250, 150}));
    QTest::mouseMove(ctrl, ControlPoint(ctrl, POINT{260, 160}));
    EXPECT_EQ(host.CountNotice(ICN_MOUSEMOVE), 0);
}

bool SendDrag(QWidget* w, QEvent::Type type, QMimeData* data, QPoint at)
{
    if (type == QEvent::Drop) {
        QDropEvent e(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    }
    QDragEnterEvent e(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

struct DropCase {
    std::vector<std::string> names;
    bool accepted;
    bool acceptedWithoutImages;
};

// One document, or one or two pictures (unless pictures are refused); never both kinds, never
// more. A drop the pane takes reaches the view as ID_FILEDROPPED with the data readable.
TEST_F(ImgPaneTest, DropsTakeOneDocumentOrOneOrTwoPictures)
{
    const DropCase cases[] = {
        {{"/tmp/a.pvx"}, true, true},
        {{"/tmp/a.JPG"}, true, false},
        {{"/tmp/a.jpg", "/tmp/b.tif"}, true, false},
        {{"/tmp/a.jpg", "/tmp/b.bmp", "/tmp/c.jpeg"}, false, false},
        {{"/tmp/a.pvx", "/tmp/b.jpg"}, false, false},
        {{"/tmp/a.pvx", "/tmp/b.pvx"}, false, false},
        {{"/tmp/a.txt"}, false, false},
        {{"/tmp/a.txt", "/tmp/b.pvx"}, true, true},
    };
    const QPoint at = ControlPoint(ctrl, POINT{320, 240});
    for (const bool refuse : {false, true}) {
        pane->SetRefuseImages(refuse);
        for (const DropCase& c : cases) {
            SCOPED_TRACE(c.names.front() + (refuse ? " refusing pictures" : ""));
            std::unique_ptr<QMimeData> data(MakeFileListMimeData(c.names));
            const bool expected = refuse ? c.acceptedWithoutImages : c.accepted;
            host.Clear();
            host.droppedFiles.clear();
            EXPECT_EQ(SendDrag(ctrl, QEvent::DragEnter, data.get(), at), expected);
            EXPECT_EQ(SendDrag(ctrl, QEvent::Drop, data.get(), at), expected);
            EXPECT_EQ(host.Count(205), expected ? 1 : 0);
            if (expected) {
                EXPECT_EQ(host.droppedFiles, c.names);
            }
            EXPECT_EQ(pane->GetDropData(), nullptr);
        }
    }

    // The view opens the counted files of each kind in the order they were dropped.
    std::unique_ptr<QMimeData> mixed(
        MakeFileListMimeData({"/tmp/b.tif", "/tmp/notes.txt", "/tmp/a.jpg", "/tmp/z.pvx", "/tmp/c.BMP", "/tmp/y.pvx"}));
    const DroppedFiles counted = CountDroppedFiles(mixed.get());
    EXPECT_EQ(counted.imageNames, (std::vector<std::string>{"/tmp/b.tif", "/tmp/a.jpg", "/tmp/c.BMP"}));
    EXPECT_EQ(counted.documentNames, (std::vector<std::string>{"/tmp/z.pvx", "/tmp/y.pvx"}));
    EXPECT_EQ(counted.names.size(), 6u);
    EXPECT_EQ(counted.images, 3);
    EXPECT_EQ(counted.documents, 2);

    // The family's path lists, once the view accepts their format; quotes are dropped.
    pane->SetRefuseImages(false);
    const UINT pathList = RegisterClipboardFormat("VarosenKezPathListCF");
    pane->AddDropFormat(pathList);
    QMimeData list;
    const std::vector<uint8_t> block = MakeDropFilesBlock({"\"/tmp/x.jpg\""});
    list.setData(QString::fromStdString(GetClipboardFormatMime(pathList)),
                 QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
    host.Clear();
    EXPECT_TRUE(SendDrag(ctrl, QEvent::DragEnter, &list, at));
    EXPECT_TRUE(SendDrag(ctrl, QEvent::Drop, &list, at));
    EXPECT_EQ(host.droppedFiles, std::vector<std::string>{"/tmp/x.jpg"});
}

// The right button's menu: copy, zoom in and out, enabled as the view says, sent to the view.
TEST_F(ImgPaneTest, ContextMenuSendsItsCommandsToTheView)
{
    QStringList shown;
    std::vector<bool> enabled;
    QPoint menuAt;
    const int64_t before = ctrl->GetZoom();
    const QPoint click = ControlPoint(ctrl, POINT{200, 200});
    host.Clear();
    EveryFewMs([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        menuAt = menu->pos();
        for (QAction* a : menu->actions()) {
            shown << a->text();
            enabled.push_back(a->isEnabled());
        }
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down); // over the separator to zoom in
        QTest::keyClick(menu, Qt::Key_Return);
        return true;
    }, 10000);
    QTest::mousePress(ctrl, Qt::RightButton, {}, click);
    QTest::mouseRelease(ctrl, Qt::RightButton, {}, click);
    QApplication::processEvents();
    EXPECT_EQ(shown, (QStringList{"コピー(&C)", "", "拡大(&P)", "縮小(&M)"}));
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true}));
    EXPECT_LE((menuAt - ctrl->mapToGlobal(click)).manhattanLength(), 4);
    EXPECT_EQ(host.Count(APhotoImgPane::kZoomIn), 1);
    EXPECT_EQ(ctrl->GetZoom(), before * 10 / 9);
}

// A click on the pane's background lets the view drop its selection; Escape closes nothing;
// the window's accelerators work inside the editors.
TEST_F(ImgPaneTest, BackgroundClickAndKeys)
{
    host.Clear();
    QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(ctrl, Qt::LeftButton, {}, ControlPoint(ctrl, POINT{10, 10}));
    QApplication::processEvents();
    EXPECT_EQ(host.Count(kDeselect), 1);

    TypeText("keys");
    auto* edit = static_cast<CTextAnoEditor*>(Editor(0))->GetEdit();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(pane->isVisible());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->toPlainText(), "keys\n");
    edit->selectAll();
    host.Clear();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(host.Count(kCopy), 1);
    EXPECT_EQ(QApplication::clipboard()->text(), "keys\n");
}

// The view's reset: no picture, no zoom, and the editors report to the new owner.
TEST_F(ImgPaneTest, NewOwnerStartsAfresh)
{
    Draw(POINT{40, 40}, POINT{200, 160});
    pane->ZoomToArea();
    ImgPaneHost other(QSize(300, 300), 64, 64);
    pane->SetOwner(&other);
    EXPECT_EQ(pane->GetImage(), nullptr);
    EXPECT_FALSE(pane->IsZoomFlagSet());
    EXPECT_TRUE(pane->GetZoomArea().IsEmpty());
    EXPECT_EQ(pane->GetNotifyWnd(), &other);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Editor(i)->GetNotifyWnd(), &other);
    pane->SetOwner(&host);
}

// The reader's pane: no tab strip and no editors, a picture square over a 10-pixel band, and
// only the zoom and turn commands; it adds, clears and edits nothing.
TEST(ReaderImgPane, ShowsZoomsAndTurnsOnly)
{
    editortest::EditorEnvironment env;
    ImgPaneHost host(QSize(420, 640), 640, 480, ProgramProfile::Reader);
    host.ShowAll();
    APhotoImgPane* pane = host.pane;
    CImageCtrl* ctrl = pane->GetImageCtrl();
    ctrl->KillTimer(kImageCtrlAntsTimer);
    EXPECT_EQ(pane->GetTabCtrl(), nullptr);
    EXPECT_EQ(pane->GetDlgItem(APhotoImgPane::kTabId), nullptr) << "the template's tab placeholder is gone too";
    EXPECT_EQ(pane->GetCurrentEditor(), nullptr);
    for (const QSize size : {QSize(420, 640), QSize(700, 500), QSize(150, 200)}) {
        SCOPED_TRACE(size.width());
        pane->resize(size);
        QApplication::processEvents();
        const int side = std::max(160, std::min(size.width() - 4, size.height() - 4 - 10));
        EXPECT_EQ(pane->GetImageSquare(), QRect(2, 2, side, side));
        EXPECT_EQ(ctrl->geometry(), QRect((size.width() - (side - 10)) / 2, 7, side - 10, side - 10));
    }
    EXPECT_EQ(pane->GetMinimumSize(), QSize(164, 164));
    pane->resize(420, 640);
    QApplication::processEvents();

    DragOn(ctrl, ControlPoint(ctrl, POINT{40, 40}), ControlPoint(ctrl, POINT{200, 160}));
    QApplication::processEvents();
    ASSERT_FALSE(pane->GetFirstArea().GetRect().IsEmpty()) << "areas are still drawn (zoom onto them)";
    for (UINT id : {kAdd, kClear, kDelete, kCopy, kCut, kPaste, kUndo}) {
        EXPECT_FALSE(pane->IsCommandEnabled(id)) << id;
        EXPECT_FALSE(pane->OnViewCommand(id)) << id;
    }
    CAnoItem item;
    EXPECT_FALSE(pane->BuildAnnotation(item));
    for (UINT id : {APhotoImgPane::kZoomToArea, APhotoImgPane::kZoom, APhotoImgPane::kZoomIn,
                    APhotoImgPane::kZoomOut, APhotoImgPane::kRotateRight, APhotoImgPane::kRotateLeft})
        EXPECT_TRUE(pane->IsCommandEnabled(id)) << id;
    ASSERT_TRUE(pane->OnViewCommand(APhotoImgPane::kZoom));
    EXPECT_TRUE(pane->IsZoomFlagSet());
    EXPECT_TRUE(pane->IsCommandEnabled(APhotoImgPane::kResetZoom));
    ASSERT_TRUE(pane->OnViewCommand(APhotoImgPane::kRotateRight));
    // The calls that reach the editors in the authoring program do nothing here.
    pane->SetReadOnly(true);
    pane->UpdateUI();
    pane->ClearEditors();
    pane->SetOwner(&host);
}

} // namespace
