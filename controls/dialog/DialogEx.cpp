/*
 * Gives dialogs a background in the colour scheme and turns plain group boxes into painted label
 * frames. OnInitDialog decides the close box from the template's style. It then hides each
 * direct-child group box whose style is exactly one of the two label styles, keeps it in m_labels,
 * and colours the controls. UpdateControlColors gives statics and non-push buttons either the
 * label colour or the dialog colour, depending on whether they lie wholly inside a remembered
 * frame. paintEvent fills the background and draws the frames from m_labels, so those frames
 * appear only after OnInitDialog. Two file-wide values are shared by all instances: the default
 * background, read only by the constructor, and the most recently shown dialog.
 */
#include "controls/dialog/DialogEx.h"

#include "media/draw/ColorScheme.h"
#include "platform/gui/DC.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/Resources.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <algorithm>
#include <cstring>

namespace {

// Read only in the constructor, so changing it affects only dialogs constructed afterwards.
COLORREF g_defaultBkColor = kNoColor;
CDialogEx* g_currentDialog = nullptr;

// The group-box styles that become label frames; any other bit keeps the group box.
constexpr DWORD kLabelStyle = WS_CHILD | BS_GROUPBOX;
// The style must equal one of the two label styles exactly; any extra bit keeps the group box.
constexpr DWORD kVisibleLabelStyle = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A group box's style word as the template gave it; our tables leave it 0 for the default
// group box, which is a visible child.
DWORD GroupStyle(const QWidget* box)
{
    const DWORD style = CWndBase::GetStyleWord(box);
    // Style 0 maps to the visible label style, so a default group box becomes a label frame.
    return style == 0 ? kVisibleLabelStyle : style;
}

// The record of a widget's font, so the label text is drawn in the group box's own font.
LOGFONTA LogFontOf(const QFont& font)
{
    LOGFONTA lf;
    // A negative height gives the character height in pixels; point sizes convert at 96 dpi, so 9
    // pt gives qRound(12.0) = 12 and lfHeight -12, with at least 1 pixel.
    lf.lfHeight = font.pixelSize() > 0 ? -font.pixelSize() : -std::max(1, qRound(font.pointSizeF() * 96.0 / 72.0));
    lf.lfWeight = font.weight() >= QFont::Bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = font.italic() ? 1 : 0;
    const QByteArray face = font.family().toUtf8();
    std::strncpy(lf.lfFaceName, face.constData(), sizeof lf.lfFaceName - 1);
    return lf;
}

// Controls that stand on the background: statics and buttons other than push buttons,
// which paint their own face (edits and lists keep their own colours).
bool StandsOnBackground(const QWidget* w)
{
    if (qobject_cast<const QLabel*>(w))
        return true;
    // Checkboxes and radio buttons qualify; push buttons are excluded.
    return qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QPushButton*>(w);
}

} // namespace

CDialogEx::CDialogEx(UINT templateId, QWidget* parent) : CDialog(templateId, parent)
{
    // The label frames' fill is fixed at construction to the dialog background colour.
    m_labelBrush.CreateSolidBrush(GetDialogBkColor());
    if (g_defaultBkColor != kNoColor)
        SetBkColor(g_defaultBkColor);
}

CDialogEx::~CDialogEx()
{
    g_currentDialog = nullptr;
}

void CDialogEx::SetDefaultBkColor(COLORREF color)
{
    g_defaultBkColor = color;
}

COLORREF CDialogEx::GetDefaultBkColor()
{
    return g_defaultBkColor;
}

CDialogEx* CDialogEx::GetCurrentDialog()
{
    return g_currentDialog;
}

int CDialogEx::GetFrameBorderWidth(const QWidget* window)
{
    // A null window, or one without a thick frame, counts as fixed.
    const bool sizeable = window && (CWndBase::GetStyleWord(window) & WS_THICKFRAME);
    return GetSystemMetrics(sizeable ? SM_CXFRAME : SM_CXFIXEDFRAME);
}

void CDialogEx::SetBkColor(COLORREF color)
{
    m_bkColor = color;
    if (color == kNoColor) {
        // With no colour the brush is deleted, so paintEvent falls back to the palette's Window
        // colour.
        m_bkBrush.DeleteObject();
    } else {
        m_bkBrush.CreateSolidBrush(color);
    }
    UpdateControlColors();
    update();
}

bool CDialogEx::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (const DialogResource* r = FindDialogResource(GetTemplateId())) {
        // WS_CAPTION combines two bits, so both must be set, besides WS_SYSMENU, for a close box.
        m_ownCloseButton = (r->style & WS_SYSMENU) && (r->style & WS_CAPTION) == WS_CAPTION;
        // The window manager draws the close box; a template without a system menu has none.
        // A child dialog is a panel without a frame.
        if (!isVisible() && !IsChildDialog()) {
            Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            flags.setFlag(Qt::WindowCloseButtonHint, m_ownCloseButton);
            flags &= ~(Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint);
            setWindowFlags(flags);
        }
    }
    // Cleared so that a repeated initialisation does not list the labels twice.
    m_labels.clear();
    // Only direct children are considered, so group boxes nested inside other widgets stay group
    // boxes.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<QGroupBox*>(child))
            continue;
        const DWORD style = GroupStyle(child);
        if (style != kLabelStyle && style != kVisibleLabelStyle)
            continue;
        // The box is hidden and only painted over, but it stays in place for its geometry, font
        // and text.
        child->hide();
        m_labels.push_back(child);
    }
    UpdateControlColors();
    return true;
}

QRect CDialogEx::ChildRect(const QWidget* child) const
{
    // Maps nested widgets into the dialog's coordinates so controls and frames compare in one
    // space.
    return QRect(child->mapTo(this, QPoint(0, 0)), child->size());
}

bool CDialogEx::IsInsideLabel(const QWidget* control) const
{
    const QRect r = ChildRect(control);
    return std::any_of(m_labels.begin(), m_labels.end(), [&](const QWidget* label) {
        const QRect frame = ChildRect(label);
        // Both corners must be inside, so a control that crosses a frame's edge counts as outside.
        return frame.contains(r.topLeft()) && frame.contains(r.bottomRight());
    });
}

void CDialogEx::UpdateControlColors()
{
    QPalette own = palette();
    if (m_bkColor != kNoColor) {
        own.setColor(QPalette::Window, ToQColor(m_bkColor));
        setPalette(own);
    }
    // All descendants, not only direct children, are coloured.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!StandsOnBackground(child))
            continue;
        const bool inside = IsInsideLabel(child);
        QPalette p = child->palette();
        const QColor colour = inside ? ToQColor(GetDialogBkColor()) : own.color(QPalette::Window);
        p.setColor(QPalette::Window, colour);
        // Some widgets fill with a role other than Window, so that role gets the colour too.
        p.setColor(child->backgroundRole(), colour);
        child->setPalette(p);
        // Inside a frame the control fills itself with the label colour; outside, autofill is off
        // so the dialog's painted background shows through.
        child->setAutoFillBackground(inside);
    }
}

void CDialogEx::DrawLabelFrames(CDC& dc)
{
    for (const QWidget* label : m_labels) {
        const QRect q = ChildRect(label);
        RECT r{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
        // Draws with whatever pen and brush the caller has selected: paintEvent selects the black
        // pen and the label brush.
        dc.RoundRect(r.left, r.top, r.right, r.bottom, 6, 6);
        // Shrinks by 4 across and 2 down: a frame (10, 20)–(110, 80) gives the text rectangle (14,
        // 22)–(106, 78).
        r.Inflate(-4, -2);
        dc.SetBkColor(GetDialogBkColor());
        CFont font;
        font.CreateFontIndirect(LogFontOf(label->font()));
        // The guard is declared after the font, so it is destroyed first and unselects the font
        // before the font is freed, on each pass.
        CSelectFont select(dc, &font);
        dc.DrawText(GetWindowText(label), &r, DT_SINGLELINE);
    }
}

void CDialogEx::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    CDC dc(&painter);
    const RECT all{0, 0, width(), height()};
    // The brush exists only while a background colour is set.
    if (m_bkBrush.IsCreated())
        dc.FillRect(all, &m_bkBrush);
    else
        painter.fillRect(rect(), palette().color(QPalette::Window));
    CSelectGdiObject pen(dc, CDC::GetStockObject(BLACK_PEN));
    CSelectGdiObject brush(dc, &m_labelBrush);
    DrawLabelFrames(dc);
    (void)event;
}

void CDialogEx::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    // Rerun at each show so the colours follow the controls' current positions.
    UpdateControlColors();
    OnShowWindow(true);
}

void CDialogEx::OnShowWindow(bool show)
{
    // Only showing records the dialog; hiding leaves the record in place.
    if (show)
        g_currentDialog = this;
}
