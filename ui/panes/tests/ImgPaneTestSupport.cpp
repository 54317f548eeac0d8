/*
 * Stands in for the view around an image pane in tests. ImgPaneHost owns the document, its screen
 * bitmap and the pane, registers the view's commands with their enable rules, and records every
 * command and notice in the order they arrive. The helpers draw a picture whose pixels encode
 * their own position, decode grabbed colours back to positions, map picture points to widget
 * points, and drag the mouse. LoadPicture needs the pane to exist already, and Clear runs pending
 * events before it empties the records.
 */
#include "ui/panes/tests/ImgPaneTestSupport.h"

#include "core/AppSettings.h"
#include "media/image/DibConvert.h"
#include "media/image/ImageBuffer.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/AnoAreaTransform.h"
#include "ui/panes/DroppedFiles.h"

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The view's commands the pane answers, offered to it as the view does.
constexpr UINT kPaneCommands[] = {APhotoImgPane::kZoomToArea, APhotoImgPane::kResetZoom, APhotoImgPane::kZoomIn,
                                  APhotoImgPane::kZoomOut,    APhotoImgPane::kRotateRight, APhotoImgPane::kRotateLeft,
                                  APhotoImgPane::kZoom};
constexpr UINT kAdd = 307;
constexpr UINT kClear = 198;
constexpr UINT kFileDropped = 205;
constexpr UINT kCopy = 57634;

} // namespace

void MakeCodedPicture(CImageBuffer& out, int width, int height)
{
    ASSERT_TRUE(out.Create(0, SIZE{width, height}, ImageType(11)));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.GetRowPointer(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x + 2] = uint8_t(x & 255);
            row[3 * x + 1] = uint8_t(y & 255);
            // Byte 2 holds the low byte of x and byte 1 the low byte of y. Byte 0 holds bits 8-11
            // of x in its high nibble and bits 8-11 of y in its low nibble, so (300, 5) gives 44,
            // 5 and 16. Positions of 4096 and above wrap.
            row[3 * x + 0] = uint8_t(((x >> 8) & 15) << 4 | ((y >> 8) & 15));
        }
    }
}

QPoint DecodeCodedPixel(QRgb rgb)
{
    // Reverses the coding: red 44, green 5 and blue 16 give x = 44 | 1 << 8 = 300 and y = 5 | 0 <<
    // 8 = 5.
    return QPoint(qRed(rgb) | (qBlue(rgb) >> 4) << 8, qGreen(rgb) | (qBlue(rgb) & 15) << 8);
}

QImage GrabControl(CImageCtrl* control)
{
    // Pending paints run first so the grab shows the latest state. The RGB32 conversion makes
    // pixel() values comparable with DecodeCodedPixel.
    QApplication::processEvents();
    return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QPoint ControlPoint(CImageCtrl* control, POINT image)
{
    const POINT client = control->ImageToClient(image);
    // The client point is shifted by the client origin to give widget coordinates.
    return QPoint(client.x, client.y) + control->GetClientOrigin();
}

void DragOn(QWidget* widget, QPoint from, QPoint to, int steps)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(widget, from + (to - from) * i / steps);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

ImgPaneHost::ImgPaneHost(QSize paneSize, int width, int height, ProgramProfile profile)
{
    resize(paneSize);
    pane = new APhotoImgPane(this, profile);
    pane->setGeometry(QRect(QPoint(0, 0), paneSize));
    pane->SetOwner(this);
    // LoadPicture calls into the pane, so the pane must be created and owned first.
    LoadPicture(width, height);

    AddCommand(
        kAdd, [this] { AddAnnotation(); },
        [this](CCmdUI* ui) { ui->Enable(content.GetEntries().size() < maxEntries && pane->IsCommandEnabled(kAdd)); });
    AddCommand(
        kClear, [this] { pane->UpdateUI(); }, [this](CCmdUI* ui) { ui->Enable(pane->IsCommandEnabled(kClear)); });
    for (UINT id : kPaneCommands)
        AddCommand(id, [this, id] { pane->OnViewCommand(id); }, [this, id](CCmdUI* ui) { ui->Enable(pane->IsCommandEnabled(id)); });
    AddCommand(
        kCopy, [this] { pane->OnViewCommand(kCopy); },
        [this](CCmdUI* ui) { ui->Enable(pane->IsCommandEnabled(kCopy) || CDib::IsValid(&bitmap)); });
    // This command has no enable rule; the file names are read from the pane's drop data while it
    // runs.
    AddCommand(kFileDropped, [this] { droppedFiles = CountDroppedFiles(pane->GetDropData()).names; });
}

ImgPaneHost::~ImgPaneHost()
{
    // The pane goes before the bitmap it shows.
    delete pane;
}

int ImgPaneHost::Count(UINT id) const
{
    return int(std::count(commands.begin(), commands.end(), id));
}

int ImgPaneHost::CountNotice(int code) const
{
    return int(std::count(notices.begin(), notices.end(), code));
}

void ImgPaneHost::Clear()
{
    QApplication::processEvents();
    // Events run first so that commands posted earlier arrive before the records are emptied, and
    // are not counted in the next round.
    commands.clear();
    notices.clear();
}

void ImgPaneHost::LoadPicture(int width, int height)
{
    MakeCodedPicture(content.GetMainImage(), width, height);
    ASSERT_TRUE(CreateDibFromImage(content.GetMainImage(), bitmap));
    pane->SetImage(&bitmap, true);
    pane->SetSingleArea(CAnoArea());
}

void ImgPaneHost::ShowAll()
{
    show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(this));
    QApplication::processEvents();
}

int ImgPaneHost::AddAnnotation()
{
    CAnoItem item;
    // When the pane builds nothing, the outline is left unchanged.
    if (!pane->BuildAnnotation(item))
        return -1;
    CAnoEntryArray& entries = content.GetEntries();
    size_t at = entries.size();
    int level = 0;
    if (parentEntry >= 0 && size_t(parentEntry) < entries.size()) {
        // The last child of the parent: after its last descendant.
        level = entries[size_t(parentEntry)].GetLevel() + 1;
        at = size_t(parentEntry) + 1;
        // Example: levels [0,1,2,1,0] with parentEntry 1 give level 2. The scan starts at 2,
        // passes the level-2 entry and stops at index 3, where the entry is inserted and which is
        // returned. A parentEntry out of range appends the entry at level 0.
        while (at < entries.size() && entries[at].GetLevel() >= level)
            ++at;
    }
    entries.insert(entries.begin() + std::ptrdiff_t(at), CAnoEntry(level, item));
    pane->ClearEditors();
    pane->UpdateUI();
    return int(at);
}

void ImgPaneHost::SelectEntry(int index)
{
    m_selected = index;
    // The index is stored even when it is out of range; such an index shows an empty area.
    const bool valid = index >= 0 && size_t(index) < content.GetEntries().size();
    const CAnoArea area = valid ? content.GetEntries()[size_t(index)].GetItem().GetArea() : CAnoArea();
    pane->SetImage(&bitmap, true);
    pane->SetSingleArea(area);
    // An empty area clears the zoom and turns hover tracking on, so the pointer marks annotations.
    // A real area is zoomed onto with tracking off.
    if (area.GetRect().IsEmpty()) {
        pane->ClearZoomArea();
        pane->SetHoverTracking(true);
    } else {
        pane->SetZoomArea(area.GetRect());
        pane->SetHoverTracking(false);
    }
    pane->UpdateUI();
}

void ImgPaneHost::Rotate(UINT id)
{
    const SIZE size = bitmap.GetSize();
    // Any id other than kRotateRight turns 270 degrees.
    const int degrees = id == APhotoImgPane::kRotateRight ? 90 : 270;
    for (CAnoEntry& entry : content.GetEntries())
        RotateArea(entry.GetItem().GetArea(), degrees, size.cx, size.cy);
    // The outline's areas are turned first, using the size read before this call, and only then
    // does the pane run its own turn command.
    pane->OnViewCommand(id);
}

bool ImgPaneHost::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only the low word, the command id, is recorded before base handling.
    commands.push_back(LOWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
}

bool ImgPaneHost::OnNotify(WPARAM, NMHDR* header, LRESULT* result)
{
    *result = 0;
    notices.push_back(header->code);
    const auto* notice = reinterpret_cast<const NMIMAGECTRL*>(header);
    switch (header->code) {
    case ICN_AREACHANGING:
    case ICN_AREACHANGED:
        // Area notices carry a CCornerRect in their data; only the latest one is kept.
        lastNoticeArea = *static_cast<const CCornerRect*>(notice->data);
        break;
    case ICN_MOUSEMOVE: {
        // The view marks the annotations under the pointer and shows their areas.
        lastNoticePoint = *static_cast<const POINT*>(notice->data);
        std::vector<CAnoArea> marked;
        for (const CAnoEntry& entry : content.GetEntries()) {
            if (AreaContains(entry.GetItem().GetArea(), lastNoticePoint))
                marked.push_back(entry.GetItem().GetArea());
        }
        // Shows the areas that contain the point, which may be none.
        pane->SetAreas(marked);
        break;
    }
    case ICN_MOUSELEAVE: pane->SetSingleArea(CAnoArea()); break;
    default: break;
    }
    // Every notice code is reported as handled.
    return true;
}
