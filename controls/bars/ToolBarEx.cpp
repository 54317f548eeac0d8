/*
 * Paints a QToolBar's buttons itself. Each item widget is adopted when it is inserted: it gets a
 * fixed size, mouse tracking and an event filter that swallows its own paint, and paintEvent then
 * draws the face, the grip and every item beneath the widgets in the bar's colours. An invisible
 * lead widget, kept as the first action, reserves the grip's room along the leading edge; Items()
 * leaves it out, so every index counts only buttons and separators. Hot tracking runs through
 * TrackPointer from both the bar's and the buttons' mouse moves, and a timer clears it once the
 * pointer has left. The owner can take part in each paint stage through NM_CUSTOMDRAW
 * notifications.
 */
#include "controls/bars/ToolBarEx.h"

#include "controls/bars/CustomDraw.h"
#include "media/draw/DrawHelpers.h"
#include "platform/gui/DC.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/SysMetrics.h"

#include <QAction>
#include <QActionEvent>
#include <QCursor>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

// The leading edge: a strip of face colour, then two grip lines of 3 pixels side by side.
constexpr int kLeadStrip = 4;
constexpr int kGripLine = 3;
constexpr int kGripGap = 2;
// Room along the leading edge: 4 + 2 * 3 + 2 = 12 pixels.
constexpr int kLeadingMargin = kLeadStrip + 2 * kGripLine + kGripGap;
// What the bar adds across its length: 3 pixels on each side of a horizontal bar, 2 on each
// side of a vertical one.
constexpr int kCrossMarginHorizontal = 3;
constexpr int kCrossMarginVertical = 2;
// Separators wider than this are gaps without a line.
constexpr int kMaxEtchedSeparator = 8;
// The top inset of the standard layout, used for the image when buttons show texts.
constexpr int kTextLayoutTopInset = 3;

// A dynamic property marking widgets that already have the filter and tracking, so no widget is
// adopted twice.
const char* const kAdoptedProperty = "pvxToolBarExButton";

// QRect::right() and bottom() are inclusive, so the exclusive RECT edges are built from left plus
// width and top plus height.
RECT ToRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

CToolBarEx::CToolBarEx(QWidget* parent) : CWndImpl<QToolBar>(parent)
{
    // The button font: the stock interface font, its height 6 and width 0.
    LOGFONTA lf = static_cast<const CFont*>(CDC::GetStockObject(DEFAULT_GUI_FONT))->GetLogFont();
    lf.lfHeight = 6;
    lf.lfWidth = 0;
    m_font.CreateFontIndirect(lf);
    m_face = GetSysColor(COLOR_BTNFACE);
    m_highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_shadow = GetSysColor(COLOR_BTNSHADOW);
    m_light = GetSysColor(COLOR_3DLIGHT);
    // Where the 3D light equals the face, a pressed button's fill would not show, so the highlight
    // takes its place.
    if (m_light == m_face)
        m_light = m_highlight;
    setMovable(false);
    setMouseTracking(true);
    if (layout())
        layout()->setSpacing(0);
    // The lead widget is added before any command action, so it stays first; while addWidget fires
    // its own ActionAdded event, m_leadAction is still null, and actionEvent returns early on
    // that.
    m_lead = new QWidget(this);
    m_leadAction = addWidget(m_lead);
    // Orientation decides which side the lead pads; the button style moves the image between
    // centred and the top inset.
    QObject::connect(this, &QToolBar::orientationChanged, this, [this] { UpdateMargins(); });
    QObject::connect(this, &QToolBar::toolButtonStyleChanged, this, [this] { SetSizes(m_buttonSize, m_imageSize); });
    // Defaults: a 23 x 22 button with a 16 x 15 image gives an offset of (3, 3) when only icons
    // show.
    SetSizes(m_buttonSize, m_imageSize);
}

void CToolBarEx::SetSizes(QSize button, QSize image)
{
    m_buttonSize = button;
    m_imageSize = image;
    const bool texts = toolButtonStyle() != Qt::ToolButtonIconOnly;
    // A 31 x 30 button with a 24 x 24 image gives (3, 3) when only icons show; with texts, y is
    // fixed at 3 so the text fits below the image.
    m_imageOffset = QPoint((button.width() - image.width()) / 2,
                           texts ? kTextLayoutTopInset : (button.height() - image.height()) / 2);
    setIconSize(image);
    // Separators keep their own size; only buttons get the fixed button size.
    for (QAction* action : Items()) {
        if (QWidget* w = widgetForAction(action); w && !action->isSeparator())
            w->setFixedSize(button);
    }
    UpdateMargins();
    update();
}

void CToolBarEx::SetFlat(bool flat)
{
    m_flat = flat;
    // Turning flatness off clears the hot item at once and repaints its old rectangle so the
    // raised frame goes.
    if (!flat && m_hot >= 0) {
        const int old = m_hot;
        m_hot = -1;
        update(GetItemRect(old));
    }
}

void CToolBarEx::UpdateMargins()
{
    // The toolbar's layout has one margin for every side: the bar's margin across its length;
    // along it, the lead widget makes up the room of the grip.
    const bool horizontal = orientation() == Qt::Horizontal;
    // The lead subtracts the margin, so margin plus lead is always kLeadingMargin: 3 + 9 = 12
    // horizontally, 2 + 10 = 12 vertically.
    const int cross = horizontal ? kCrossMarginHorizontal : kCrossMarginVertical;
    if (layout())
        layout()->setContentsMargins(cross, cross, cross, cross);
    if (m_lead)
        m_lead->setFixedSize(horizontal ? QSize(kLeadingMargin - cross, 1) : QSize(1, kLeadingMargin - cross));
}

QList<QAction*> CToolBarEx::Items() const
{
    // m_hot, GetItemRect, ItemAt and DrawItem all index this list, one less than an item's
    // position among actions().
    QList<QAction*> items = actions();
    items.removeOne(m_leadAction);
    return items;
}

QRect CToolBarEx::GetItemRect(int index) const
{
    const QList<QAction*> list = Items();
    if (index < 0 || index >= list.size())
        return QRect();
    QWidget* w = widgetForAction(list[index]);
    // Hidden widgets count as empty, so they are neither painted nor hit-tested.
    return w && w->isVisible() ? w->geometry() : QRect();
}

void CToolBarEx::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    if (event->type() != QEvent::ActionAdded || event->action() == m_leadAction || !m_leadAction)
        return;
    if (QWidget* w = widgetForAction(event->action())) {
        AdoptButton(w);
        if (!event->action()->isSeparator())
            w->setFixedSize(m_buttonSize);
    }
}

void CToolBarEx::AdoptButton(QWidget* widget)
{
    if (widget->property(kAdoptedProperty).toBool())
        return;
    widget->setProperty(kAdoptedProperty, true);
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool CToolBarEx::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Only adopted direct children are handled here; everything else goes to the base filter.
    if (!w || w->parentWidget() != this || !w->property(kAdoptedProperty).toBool())
        return QToolBar::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        // The bar paints its buttons itself, beneath them.
        return true;
    case QEvent::MouseMove:
        // Moves over a button go to the button, so its position is mapped into bar coordinates;
        // returning false lets the button handle the move as well.
        TrackPointer(w->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()));
        return false;
    default: return false;
    }
}

void CToolBarEx::mouseMoveEvent(QMouseEvent* event)
{
    TrackPointer(event->position().toPoint());
    QToolBar::mouseMoveEvent(event);
}

int CToolBarEx::ItemAt(QPoint barPoint) const
{
    const QList<QAction*> list = Items();
    // The first item whose rectangle holds the point wins; the grip, the margins and hidden items
    // give -1.
    for (int i = 0; i < list.size(); ++i) {
        if (GetItemRect(i).contains(barPoint))
            return i;
    }
    return -1;
}

void CToolBarEx::TrackPointer(QPoint barPoint)
{
    if (!m_flat)
        return;
    int index = ItemAt(barPoint);
    if (index >= 0) {
        QAction* action = Items()[index];
        // Separators and disabled buttons never become hot.
        if (action->isSeparator() || !action->isEnabled())
            index = -1;
    }
    // Both the old and the new rectangle repaint; GetItemRect(-1) is empty, so the update for no
    // item repaints nothing.
    if (index != m_hot) {
        const int old = m_hot;
        m_hot = index;
        update(GetItemRect(old));
        update(GetItemRect(index));
    }
    // Every tracked move calls SetTimer, even when no item is hot; OnTimer kills it once the hot
    // item is cleared.
    SetTimer(kHotTimer, kHotPeriodMs);
}

void CToolBarEx::OnTimer(UINT id)
{
    if (id != kHotTimer)
        return;
    // The real cursor is polled because no move event arrives once the pointer has left the bar;
    // while it is still over the hot item, the timer keeps running.
    if (m_hot >= 0 && GetItemRect(m_hot).contains(mapFromGlobal(QCursor::pos())))
        return;
    const int old = m_hot;
    m_hot = -1;
    update(GetItemRect(old));
    KillTimer(kHotTimer);
}

LRESULT CToolBarEx::CustomDraw(DWORD stage, CDC& dc, const QRect& r, QAction* action)
{
    // The command id comes from the action's data; the state carries only disabled and checked,
    // never hot or selected.
    NMCUSTOMDRAW nm;
    nm.dwDrawStage = stage;
    nm.hdc = &dc;
    nm.rc = ToRect(r);
    if (action) {
        nm.dwItemSpec = action->data().toUInt();
        if (!action->isEnabled())
            nm.uItemState |= CDIS_DISABLED;
        if (action->isCheckable() && action->isChecked())
            nm.uItemState |= CDIS_CHECKED;
    }
    return NotifyOwner(NM_CUSTOMDRAW, &nm.hdr);
}

void CToolBarEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    dc.FillSolidRect(RECT{0, 0, width(), height()}, m_face);
    // The grip is drawn only on a flat bar that is not floating.
    if (m_flat && !isFloating())
        DrawGrip(dc);
    // The owner's answer to the whole-bar pre-paint decides whether per-item and post-paint
    // notifications follow.
    const LRESULT asked = CustomDraw(CDDS_PREPAINT, dc, rect(), nullptr);
    const QList<QAction*> list = Items();
    for (int i = 0; i < list.size(); ++i) {
        const QRect r = GetItemRect(i);
        if (r.isEmpty())
            continue;
        LRESULT answer = CDRF_DODEFAULT;
        if (asked & CDRF_NOTIFYITEMDRAW)
            answer = CustomDraw(CDDS_ITEMPREPAINT, dc, r, list[i]);
        // CDRF_SKIPDEFAULT leaves the item wholly to the owner; the item post-paint still follows
        // if the owner asked for it.
        if (!(answer & CDRF_SKIPDEFAULT))
            DrawItem(dc, i);
        if (answer & CDRF_NOTIFYPOSTPAINT)
            CustomDraw(CDDS_ITEMPOSTPAINT, dc, r, list[i]);
    }
    if (asked & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(CDDS_POSTPAINT, dc, rect(), nullptr);
}

void CToolBarEx::DrawGrip(CDC& dc)
{
    // Inside the bar less 4 pixels: two raised lines, the second 3 pixels beyond the first.
    if (orientation() == Qt::Horizontal) {
        for (int i = 0; i < 2; ++i) {
            // Horizontally x is 4 and 7: two 3-pixel lines, inset 4 pixels from the top and
            // bottom.
            const int x = kLeadStrip + i * kGripLine;
            dc.Draw3dRect(RECT{x, 4, x + kGripLine, height() - 4}, m_highlight, m_shadow);
        }
    } else {
        for (int i = 0; i < 2; ++i) {
            const int y = kLeadStrip + i * kGripLine;
            dc.Draw3dRect(RECT{4, y, width() - 4, y + kGripLine}, m_highlight, m_shadow);
        }
    }
}

void CToolBarEx::DrawSeparator(CDC& dc, const QRect& r)
{
    // An etched line of 2 pixels: shadow, then highlight.
    if (orientation() == Qt::Horizontal) {
        // Wider separators are plain gaps. A 6-pixel separator at x 100 puts its line at 100 + 3 -
        // 1 = 102, with the highlight at 103.
        if (r.width() > kMaxEtchedSeparator)
            return;
        const int x = r.left() + r.width() / 2 - 1;
        // QRect::bottom() is inclusive, hence the + 1 for the exclusive RECT.
        dc.FillSolidRect(RECT{x, r.top(), x + 1, r.bottom() + 1}, m_shadow);
        dc.FillSolidRect(RECT{x + 1, r.top(), x + 2, r.bottom() + 1}, m_highlight);
    } else {
        if (r.height() > kMaxEtchedSeparator)
            return;
        const int y = r.top() + r.height() / 2 - 1;
        dc.FillSolidRect(RECT{r.left(), y, r.right() + 1, y + 1}, m_shadow);
        dc.FillSolidRect(RECT{r.left(), y + 1, r.right() + 1, y + 2}, m_highlight);
    }
}

void CToolBarEx::DrawItem(CDC& dc, int index)
{
    // The index is not checked here; paintEvent passes only indices for which it found a non-empty
    // rectangle.
    QAction* action = Items()[index];
    const QRect r = GetItemRect(index);
    if (action->isSeparator()) {
        DrawSeparator(dc, r);
        return;
    }
    auto* button = qobject_cast<QToolButton*>(widgetForAction(action));
    // Pressed follows the button widget's down state and checked follows the action; pressing also
    // moves the image 1 pixel right and down.
    const bool pressed = button && button->isDown();
    const bool checked = action->isCheckable() && action->isChecked();
    const RECT box = ToRect(r);
    if (pressed || checked) {
        // Sunken look: a light fill inside a 1-pixel border, shadow at the top left and highlight
        // at the bottom right; the hot look is the opposite raised border with no fill.
        dc.FillSolidRect(RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, m_light);
        dc.Draw3dRect(box, m_shadow, m_highlight);
    } else if (index == m_hot && action->isEnabled()) {
        dc.Draw3dRect(box, m_highlight, m_shadow);
    }
    QPoint at = r.topLeft() + m_imageOffset;
    if (pressed)
        at += QPoint(1, 1);
    DrawImage(dc, action, at, action->isEnabled());
    // Text is drawn only when the style shows texts and the action has some.
    if (toolButtonStyle() == Qt::ToolButtonIconOnly || action->text().isEmpty())
        return;
    CSelectFont font(dc, &m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(action->isEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // The text box runs from below the image to the button's bottom, and DT_NOCLIP lets longer
    // text spill past it.
    RECT text{box.left, at.y() + m_imageSize.height(), box.right, box.bottom};
    dc.DrawText(action->text().toStdString(), &text, DT_CENTER | DT_VCENTER | DT_NOCLIP);
}

void CToolBarEx::DrawImage(CDC& dc, QAction* action, QPoint at, bool enabled)
{
    // An icon with no pixmap at the image size draws nothing, whether enabled or not.
    const QPixmap pixmap = action->icon().pixmap(m_imageSize, QIcon::Normal);
    if (pixmap.isNull())
        return;
    if (enabled) {
        dc.GetPainter()->drawPixmap(at, pixmap);
        return;
    }
    // The disabled look is made from the image on the face colour, then copied in.
    QImage image(m_imageSize, QImage::Format_RGB32);
    {
        // The inner scope ends the memory CDC before the finished image is drawn onto the bar.
        CDC memory(&image);
        memory.FillSolidRect(RECT{0, 0, m_imageSize.width(), m_imageSize.height()}, m_face);
        memory.GetPainter()->drawPixmap(0, 0, pixmap);
        DrawImageDisabled(memory, RECT{0, 0, m_imageSize.width(), m_imageSize.height()}, m_face, m_highlight, m_shadow);
    }
    dc.GetPainter()->drawImage(at, image);
}
