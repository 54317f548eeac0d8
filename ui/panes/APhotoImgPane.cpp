// The image pane's set-up, layout and painting, its editors, the picture control's notices,
// the context menu, the keys and the annotation of the add command.
#include "ui/panes/APhotoImgPane.h"

#include "controls/tabctrl/TabCtrlEx.h"
#include "core/AppSettings.h"
#include "core/app/AnoItemDraw.h"
#include "core/format/AnoItem.h"
#include "media/draw/ColorScheme.h"
#include "media/draw/RoundFrame.h"
#include "media/image/Dib.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DC.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "ui/editors/ImageAnoEditor.h"
#include "ui/editors/SoundAnoEditor.h"
#include "ui/editors/TextAnoEditor.h"
#include "ui/panes/PaneCommands.h"
#include "ui/panes/PaneOwner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

namespace {

constexpr UINT kAcceleratorId = 129;
constexpr UINT kContextMenuId = 161;
constexpr UINT kAreaCursor = 1067;
constexpr UINT kFreehandCursor = 2212;
constexpr UINT kHandCursor = 2109;
constexpr UINT kTextTabName = 8011;
constexpr UINT kSoundTabName = 8012;
constexpr UINT kImageTabName = 8013;
constexpr COLORREF kAreaColor = RGB(255, 0, 0);
// The marks of the picture control: the scheme's colour in place of the system highlight.
constexpr COLORREF kMarkColor = RGB(85, 127, 170);

const CAnoArea kNoArea;

} // namespace

APhotoImgPane::APhotoImgPane(QWidget* parent, ProgramProfile profile)
    : CDialog(IDD, parent), m_profile(profile), m_refuseImages(profile == ProgramProfile::Reader)
{
    // The template makes a panel of the parent; the pane paints its own background.
    setAttribute(Qt::WA_StyledBackground, false);
    CreateControls();
}

APhotoImgPane::~APhotoImgPane()
{
    qApp->removeEventFilter(this);
    // The children go while the pane is whole: the editors store their folders, and nothing
    // calls back into a half-destroyed pane.
    m_image->SetDropHandler(nullptr);
    m_image->SetDrawCallback(nullptr, 0, 0);
    for (CAnoEditor*& editor : m_editors) {
        delete editor;
        editor = nullptr;
    }
    delete m_tab;
    delete m_image;
}

// Everything is made with the pane, so the view may use it before it is first shown.
void APhotoImgPane::CreateControls()
{
    m_accel.Load(GetNotifyWnd(), kAcceleratorId);

    m_image = new CImageCtrl;
    m_image->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, this, IDC_IMAGECTRL);
    m_image->SetMouseMode(kMouseModeArea);
    m_image->SetCursors(kAreaCursor, kAreaCursor, -1);
    m_image->SetMarkColor(kMarkColor);
    m_image->SetDisabledLook(TRUE);
    m_image->EnableDrop(TRUE);
    m_image->AddDropFormat(CF_HDROP);
    m_image->SetDrawCallback(&APhotoImgPane::PaintArea, reinterpret_cast<intptr_t>(this), 0);
    m_image->SetDropHandler(this);
    // Zoom steps, the hand and zooming onto an area need the control's zoom mode; the pane
    // scrolls it itself, without bars.
    m_image->SetZoomMode(TRUE, FALSE);

    // The tab strip takes the template's place; the reader adds nothing, so it has neither the
    // strip nor the editors.
    QWidget* placeholder = GetDlgItem(kTabId);
    const QRect tabRect = placeholder ? placeholder->geometry() : QRect(0, 0, 100, 100);
    delete placeholder;
    if (m_profile != ProgramProfile::Reader)
        CreateEditors(tabRect);

    AddNotify(IDC_IMAGECTRL, ICN_AREACHANGING, [this](NMHDR*) {
        OnAreaNotice(ICN_AREACHANGING);
        return 0;
    });
    AddNotify(IDC_IMAGECTRL, ICN_AREACHANGED, [this](NMHDR*) {
        OnAreaNotice(ICN_AREACHANGED);
        return 0;
    });
    for (int code : {ICN_MOUSEMOVE, ICN_MOUSELEAVE}) {
        AddNotify(IDC_IMAGECTRL, code, [this](NMHDR* header) {
            if (m_hoverTracking)
                ForwardNotice(*reinterpret_cast<NMIMAGECTRL*>(header));
            return 0;
        });
    }
    AddNotify(IDC_IMAGECTRL, ICN_DROP, [this](NMHDR*) {
        // Sent: the view reads the dropped data while the command runs.
        if (CWndBase* owner = GetNotifyWnd())
            owner->SendMessage(WM_COMMAND, ID_FILEDROPPED, 0);
        return 0;
    });
    AddNotify(IDC_IMAGECTRL, ICN_RBUTTONDOWN, [this](NMHDR*) {
        const POINT client = m_image->ImageToClient(m_image->GetAnchorPoint());
        m_contextPoint = m_image->mapToGlobal(QPoint(client.x, client.y) + m_image->GetClientOrigin());
        ShowContextMenu();
        return 0;
    });

    ShowSelectedEditor();
    qApp->installEventFilter(this);
    UpdateZoomBounds();
    Layout();
}

// ---- editors ---------------------------------------------------------------------------------

void APhotoImgPane::CreateEditors(const QRect& tabRect)
{
    m_tab = new CTabCtrlEx;
    m_tab->Create(WS_CHILD | WS_VISIBLE,
                  RECT{tabRect.left(), tabRect.top(), tabRect.right() + 1, tabRect.bottom() + 1}, this, kTabId);
    // Tabs and pages on the editors' colour, the band behind the tabs on the pane's.
    m_tab->SetColors(GetSchemeSysColor(COLOR_BTNFACE), GetSchemeSysColor(COLOR_APPWORKSPACE));
    m_tab->InsertItem(kTextTab, LoadStringResource(kTextTabName));
    m_tab->InsertItem(kSoundTab, LoadStringResource(kSoundTabName));
    m_tab->InsertItem(kImageTab, LoadStringResource(kImageTabName));
    m_tab->SetCurSel(kTextTab);

    m_editors[kTextTab] = new CTextAnoEditor(m_tab);
    m_editors[kSoundTab] = new CSoundAnoEditor(m_tab);
    m_editors[kImageTab] = new CImageAnoEditor(m_tab);
    for (CAnoEditor* editor : m_editors) {
        editor->SetNotifyWnd(GetNotifyWnd());
        editor->Create();
        editor->hide();
    }
    AddNotify(kTabId, TCN_SELCHANGE, [this](NMHDR*) {
        ShowSelectedEditor();
        return 0;
    });
}

CAnoEditor* APhotoImgPane::GetEditor(int tab) const
{
    return tab >= 0 && tab < int(m_editors.size()) ? m_editors[size_t(tab)] : nullptr;
}

CAnoEditor* APhotoImgPane::GetCurrentEditor() const
{
    return m_tab ? GetEditor(m_tab->GetCurSel()) : nullptr;
}

void APhotoImgPane::SelectEditor(int tab)
{
    if (!GetEditor(tab))
        return;
    m_tab->SetCurSel(tab);
    ShowSelectedEditor();
}

void APhotoImgPane::ShowSelectedEditor()
{
    CAnoEditor* current = GetCurrentEditor();
    for (CAnoEditor* editor : m_editors) {
        if (editor && editor != current)
            editor->hide();
    }
    if (current)
        current->show();
}

void APhotoImgPane::SetReadOnly(bool readOnly)
{
    for (CAnoEditor* editor : m_editors)
        if (editor)
            editor->SetReadOnly(readOnly);
}

void APhotoImgPane::UpdateUI()
{
    for (CAnoEditor* editor : m_editors)
        if (editor)
            editor->UpdateCommandUI();
}

void APhotoImgPane::ClearEditors()
{
    for (CAnoEditor* editor : m_editors)
        if (editor)
            editor->ClearText();
}

// ---- owner, picture and areas ----------------------------------------------------------------

CWndBase* APhotoImgPane::GetNotifyWnd() const
{
    return GetNotifyWindow(m_owner);
}

void APhotoImgPane::PostToOwner(UINT id)
{
    if (CWndBase* owner = GetNotifyWnd())
        owner->PostMessage(WM_COMMAND, id, 0);
}

void APhotoImgPane::SetOwner(CWndBase* owner)
{
    m_image->SetImage(nullptr, FALSE, TRUE);
    ClearZoomArea();
    m_owner = owner ? owner->GetWidget() : nullptr;
    m_accel.Load(GetNotifyWnd(), kAcceleratorId);
    for (CAnoEditor* editor : m_editors)
        if (editor)
            editor->SetNotifyWnd(GetNotifyWnd());
}

void APhotoImgPane::SetImage(CDib* dib, bool repaint)
{
    m_image->SetImage(dib, FALSE, repaint ? TRUE : FALSE);
    // The control keeps areas only while it has a picture.
    StoreAreas(m_areas, true);
    FitWhenNotZoomed();
    UpdateZoomBounds();
}

CDib* APhotoImgPane::GetImage() const
{
    return m_image->GetImage();
}

const CAnoArea& APhotoImgPane::GetFirstArea() const
{
    return m_areas.empty() ? kNoArea : m_areas.front();
}

void APhotoImgPane::SetSingleArea(const CAnoArea& area)
{
    StoreAreas({area}, true);
}

void APhotoImgPane::SetAreas(const std::vector<CAnoArea>& areas)
{
    StoreAreas(areas, true);
}

void APhotoImgPane::StoreAreas(std::vector<CAnoArea> areas, bool toControl)
{
    const bool hadArea = !GetFirstArea().GetRect().IsEmpty();
    m_areas = std::move(areas);
    m_shown.clear();
    std::vector<CCornerRect> rects;
    const SIZE size = ImageSize();
    const RECT picture{0, 0, size.cx, size.cy};
    for (const CAnoArea& area : m_areas) {
        // The control refuses what lies off the picture; the painter must see its list.
        const RECT& r = area.GetRect();
        if (IntersectRects(picture, r).IsEmpty())
            continue;
        m_shown.push_back(area);
        rects.push_back(CCornerRect(r));
    }
    if (toControl && HasBitmap())
        m_image->SetAreas(rects, TRUE);
    // The add button goes with the first area, whatever took it or brought it (a drawing, the
    // pointer over an annotation or leaving it, a selection in the outline).
    if (hadArea != !GetFirstArea().GetRect().IsEmpty())
        UpdateUI();
}

void APhotoImgPane::SetToolMode(UINT id)
{
    m_tool = id;
    switch (id) {
    case kToolRect:
    case kToolRoundRect:
    case kToolEllipse:
        m_image->SetMouseMode(kMouseModeArea);
        m_image->SetCursors(kAreaCursor, kAreaCursor, -1);
        break;
    case kToolFreehand:
        m_image->SetMouseMode(kMouseModeLasso);
        m_image->SetCursors(kFreehandCursor, kFreehandCursor, -1);
        break;
    case kToolHand:
        m_image->SetMouseMode(kMouseModeHand);
        m_image->SetCursors(kHandCursor, kHandCursor, -1);
        break;
    default: break;
    }
}

int32_t APhotoImgPane::GetAreaShape() const
{
    switch (m_tool) {
    case kToolRect: return kAnoShapeRect;
    case kToolRoundRect: return kAnoShapeRoundRect;
    case kToolEllipse: return kAnoShapeEllipse;
    case kToolFreehand: return kAnoShapePolygon;
    default: return kAnoShapeNone;
    }
}

void APhotoImgPane::ReadPreferences()
{
    m_image->Invalidate();
    update();
}

void APhotoImgPane::SetHoverTracking(bool on)
{
    m_hoverTracking = on;
    m_image->EnableMouseTracking(on ? TRUE : FALSE);
}

// ---- notices of the picture control ---------------------------------------------------------

void APhotoImgPane::OnAreaNotice(int code)
{
    CAnoArea area;
    if (m_image->GetMouseMode() == kMouseModeLasso) {
        std::vector<POINT> points = m_image->GetLassoPoints();
        // The finished line is closed.
        if (code == ICN_AREACHANGED && !points.empty())
            points.push_back(points.front());
        area.SetPolygon(CAnoPointArray(std::move(points)));
    } else {
        area = CAnoArea(m_image->GetActiveArea().GetRect(), GetAreaShape());
    }
    // The control holds the area already: touching its list now would disturb the drag.
    StoreAreas({area}, false);
    NMIMAGECTRL notice;
    notice.hdr.hwndFrom = m_image;
    notice.hdr.idFrom = IDC_IMAGECTRL;
    notice.hdr.code = code;
    CCornerRect payload = m_image->GetActiveArea();
    notice.data = &payload;
    ForwardNotice(notice);
}

void APhotoImgPane::ForwardNotice(const NMIMAGECTRL& notice)
{
    CWndBase* parent = GetParentWnd();
    if (!parent)
        return;
    NMIMAGECTRL copy = notice;
    parent->SendMessage(WM_NOTIFY, copy.hdr.idFrom, reinterpret_cast<LPARAM>(&copy.hdr));
}

BOOL APhotoImgPane::PaintArea(CDC* dc, int index, CCornerRect* clientArea, int, intptr_t self, intptr_t)
{
    const auto* pane = reinterpret_cast<const APhotoImgPane*>(self);
    if (index < 0 || index >= int(pane->m_shown.size()))
        return FALSE;
    const CAnoArea& area = pane->m_shown[size_t(index)];
    if (area.GetShape() == kAnoShapeNone)
        return FALSE; // no shape to draw: the control's outline shows where it is
    // The shape drawn onto the control's own rectangle, so it repaints exactly what it drew.
    CAnoArea onScreen = area;
    onScreen.SetRect(clientArea->GetBoundingRect());
    DrawAnoArea(*dc, onScreen, kAreaColor, 0);
    return TRUE;
}

void APhotoImgPane::ShowContextMenu()
{
    const MenuResource* menu = FindMenuResource(kContextMenuId);
    if (!menu)
        return;
    CWndBase* owner = GetNotifyWnd();
    QMenu popup(this);
    bool inFirst = false;
    for (const MenuItemResource& item : menu->items) {
        if (item.depth == 0) {
            if (inFirst)
                break; // only the first popup
            inFirst = true;
            continue;
        }
        if (!inFirst || item.depth != 1)
            continue;
        if (item.id == 0) {
            popup.addSeparator();
            continue;
        }
        QAction* action = popup.addAction(QString::fromUtf8(item.text));
        action->setEnabled(owner && owner->IsCommandEnabled(item.id));
        const UINT id = item.id;
        QObject::connect(action, &QAction::triggered, this, [this, id] { PostToOwner(id); });
    }
    popup.exec(m_contextPoint);
}

// ---- the add command --------------------------------------------------------------------------

bool APhotoImgPane::BuildAnnotation(CAnoItem& item)
{
    CAnoEditor* editor = GetCurrentEditor();
    if (!editor)
        return false;
    const CAnoArea area = GetFirstArea();
    item = CAnoItem(editor->GetAnoKind(), GetAppSettings().userName, CAnoItem::GetLocalTime(), area);
    // A sound or picture that cannot be read adds nothing: no annotation without its content.
    if (!editor->FillAnnotation(item))
        return false;
    if (area.GetRect().IsEmpty()) {
        // Only reachable when the enable rule of the add command is bypassed.
        AfxMessageBox(kWholeImageMessage, MB_OK | MB_ICONINFORMATION, {}, this);
        const SIZE size = ImageSize();
        item.SetArea(CAnoArea(RECT{0, 0, size.cx, size.cy}, kAnoShapeRect));
    }
    return true;
}

// ---- commands -----------------------------------------------------------------------------------

bool APhotoImgPane::IsCommandEnabled(UINT id)
{
    CAnoEditor* editor = GetCurrentEditor();
    const bool hasArea = !GetFirstArea().GetRect().IsEmpty();
    const auto editorSays = [&] { return editor && editor->IsCommandEnabled(id); };
    // The reader's pane zooms and turns; it takes no edit command (the comment pane may).
    if (m_profile == ProgramProfile::Reader && !IsViewingCommand(id))
        return false;
    switch (id) {
    case ID_CLEARANOTATION: return hasArea || editorSays();
    case kZoomToArea: return hasArea && !m_zoomFlag;
    case kResetZoom: return m_zoomFlag;
    case kZoomIn: return m_image->GetZoom() < m_upperZoom;
    case kZoomOut: return m_image->GetZoom() > m_lowerZoom;
    case kRotateRight:
    case kRotateLeft: return HasBitmap();
    case kZoom: return IsCommandEnabled(kZoomToArea) || IsCommandEnabled(kResetZoom);
    case ID_ADDANNOTATION: return hasArea && editorSays();
    case ID_DELETEANNOTATION_ALT: return editorSays();
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE: return (hasArea && !m_zoomFlag) || editorSays();
    case ID_EDIT_CUT:
    case ID_EDIT_UNDO: return editorSays();
    default: return false;
    }
}

bool APhotoImgPane::OnViewCommand(UINT id)
{
    CAnoEditor* editor = GetCurrentEditor();
    if (m_profile == ProgramProfile::Reader && !IsViewingCommand(id))
        return false;
    switch (id) {
    case kZoomToArea: ZoomToArea(); return true;
    case kResetZoom: ResetZoom(); return true;
    case kZoomIn: ZoomIn(); return true;
    case kZoomOut: ZoomOut(); return true;
    case kRotateRight: RotateRight(); return true;
    case kRotateLeft: RotateLeft(); return true;
    case kZoom:
        if (IsCommandEnabled(kZoomToArea))
            ZoomToArea();
        else
            ResetZoom();
        return true;
    case ID_DELETEANNOTATION_ALT: return editor && editor->DeleteSelectedFile();
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
    case ID_EDIT_CUT:
    case ID_EDIT_UNDO:
        // The editor's edit commands work on the control with the focus.
        return editor && QApplication::focusWidget() && editor->DoCommand(id);
    default: return false;
    }
}

// ---- layout and painting ------------------------------------------------------------------------

int APhotoImgPane::TabHeaderHeight() const
{
    RECT r{};
    return m_tab && m_tab->GetItemRect(0, &r) ? int(r.bottom) : 0;
}

bool APhotoImgPane::IsViewingCommand(UINT id)
{
    switch (id) {
    case kZoomToArea:
    case kResetZoom:
    case kZoomIn:
    case kZoomOut:
    case kRotateRight:
    case kRotateLeft:
    case kZoom: return true;
    default: return false;
    }
}

int APhotoImgPane::EditorBandHeight() const
{
    if (!m_tab)
        return 0;
    int editorHeight = 0;
    for (const CAnoEditor* editor : m_editors)
        editorHeight = std::max(editorHeight, editor ? editor->GetMinHeight() : 0);
    return editorHeight + TabHeaderHeight() + 6;
}

QSize APhotoImgPane::GetMinimumSize() const
{
    const int width = std::max(kMinImageSide + 4, kMinImageSide);
    // Without editors the pane is as high as it is wide.
    if (!m_tab)
        return QSize(width, width);
    return QSize(width, kMinImageSide + EditorBandHeight() + 8);
}

void APhotoImgPane::Layout()
{
    if (!m_image)
        return;
    const QRect client = rect();
    QRect room = client.adjusted(2, 2, -2, -2);
    // Without editors a fixed band stays free below the picture.
    room.setBottom(room.bottom() - (m_tab ? EditorBandHeight() + 4 : kReaderBottomBand));
    const int side = std::max(kMinImageSide, std::min(room.width(), room.height()));
    m_square = QRect(room.left(), room.top(), side, side);

    // The control: the square less 5 all round, centred across the pane.
    const int controlSide = side - 10;
    m_image->setGeometry((client.width() - controlSide) / 2, m_square.top() + 5, controlSide, controlSide);

    if (m_tab) {
        const QRect tab(QPoint(m_square.left(), m_square.bottom() + 1 + 2),
                        QPoint(client.right(), client.bottom() - 2));
        m_tab->setGeometry(tab);
        const QRect page =
            QRect(0, TabHeaderHeight(), tab.width(), tab.height() - TabHeaderHeight()).adjusted(3, 3, -3, -3);
        for (CAnoEditor* editor : m_editors)
            editor->setGeometry(page);
    }

    FitWhenNotZoomed();
    UpdateZoomBounds();
    update();
}

void APhotoImgPane::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    Layout();
}

void APhotoImgPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    const QRect client = rect();
    dc.FillSolidRect(RECT{0, 0, client.width(), client.height()}, GetSchemeSysColor(COLOR_APPWORKSPACE));
    if (!m_image)
        return;
    const QRect frame = m_image->geometry().adjusted(-5, -5, 5, 5);
    DrawRoundFrame(dc, RECT{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1}, GetDialogBkColor(),
                   GetSchemeSysColor(COLOR_APPWORKSPACE), GetDialogBkColor(), GetSchemeSysColor(COLOR_GRAYTEXT),
                   GetSchemeSysColor(COLOR_MENU), kNoColor);
}

void APhotoImgPane::mousePressEvent(QMouseEvent* event)
{
    // A click on the background, not one a child let through.
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()))
        PostToOwner(ID_DESELECTCOMMENT);
    event->accept();
}

void APhotoImgPane::keyPressEvent(QKeyEvent* event)
{
    // Keys no control took end here: the pane neither closes nor presses a button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: CDialog::keyPressEvent(event);
    }
}

bool APhotoImgPane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return CDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return CDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The window's accelerators come first, also while an editor has the focus.
    if (m_accel.Translate(key))
        return true;
    // The pane never closes; Enter reaches the control with the focus.
    if (key->key() == Qt::Key_Escape)
        return true;
    return CDialog::eventFilter(watched, event);
}
