/*
 * Creates an owner-drawn push button, or swaps one in for an existing button, and turns its Qt
 * signals into window messages: a click becomes WM_COMMAND with BN_CLICKED to the parent, and
 * losing the focus becomes WM_NOTIFY. paintEvent wraps the Qt painter in a CDC and chooses the
 * icon or the text drawing by whether the button has an icon. Both paths draw the rounded frame
 * first and shift the content one pixel while the button is down. m_frameStyle is the button's
 * only state of its own: it is set by Create or SubclassDlgItem and changed by SetFrameStyle,
 * which repaints.
 */
#include "controls/bars/ButtonEx.h"

#include "media/draw/ColorScheme.h"
#include "media/draw/DrawHelpers.h"
#include "media/draw/RoundFrame.h"
#include "platform/gui/DC.h"
#include "platform/gui/DrawGuards.h"
#include "platform/gui/Resources.h"

#include <QFocusEvent>
#include <QPainter>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// The text buttons' font size, in tenths of a point.
constexpr int kTextPointSize = 90;

} // namespace

CButtonEx::CButtonEx(QWidget* parent) : CWndImpl<QPushButton>(parent)
{
    // Keeps the button from becoming the dialog's default button when it takes the focus.
    setAutoDefault(false);
}

bool CButtonEx::Create(std::string_view text, DWORD style, const QRect& rect, CWndBase* parent, UINT id,
                       COLORREF frameStyle)
{
    // Without a parent there is no widget to host the button and no window to receive clicks, so
    // creation fails with nothing changed.
    if (!parent)
        return false;
    setParent(parent->GetWidget());
    setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    // The owner-draw bit is added to whatever style the caller passes.
    SetStyleWord(this, style | BS_OWNERDRAW);
    SetDlgCtrlID(id);
    setGeometry(rect);
    m_frameStyle = frameStyle;
    ConnectClicks(parent);
    show();
    return true;
}

CButtonEx* CButtonEx::SubclassDlgItem(UINT id, CWndBase* parent, COLORREF frameStyle)
{
    // Only a QPushButton with that id qualifies; a null parent or any other widget type gives
    // null.
    auto* old = parent ? qobject_cast<QPushButton*>(parent->GetDlgItem(id)) : nullptr;
    if (!old)
        return nullptr;
    auto* button = new CButtonEx(old->parentWidget());
    button->setText(old->text());
    button->setIcon(old->icon());
    button->setIconSize(old->iconSize());
    button->setEnabled(old->isEnabled());
    button->setDefault(old->isDefault());
    button->setFont(old->font());
    button->m_frameStyle = frameStyle;
    button->ConnectClicks(parent);
    ReplaceControl(old, button);
    SetStyleWord(button, GetStyleWord(button) | BS_OWNERDRAW);
    return button;
}

void CButtonEx::ConnectClicks(CWndBase* parent)
{
    // A QPointer reads null once the parent widget is destroyed, so a click after that does not
    // use a dangling pointer.
    QPointer<QWidget> target = parent->GetWidget();
    QObject::connect(this, &QAbstractButton::clicked, this, [this, target] {
        // The id is read at click time, so a later SetDlgCtrlID is honoured.
        if (CWndBase* wnd = CWndBase::FromWidget(target.data()))
            wnd->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(this));
    });
}

void CButtonEx::SetFrameStyle(COLORREF style)
{
    m_frameStyle = style;
    update();
}

void CButtonEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    const RECT r{0, 0, width(), height()};
    if (!icon().isNull())
        DrawIconButton(dc, r, isDown());
    else
        DrawTextButton(dc, r, isDown());
}

void CButtonEx::DrawIconButton(CDC& dc, const RECT& r, bool pressed)
{
    // An outline in the dark colour; the inner edges light on the top left when released and
    // on the bottom right when pressed.
    const COLORREF face = GetSchemeSysColor(COLOR_BTNFACE);
    const COLORREF dark = GetSchemeDarkColor();
    const COLORREF innerTopLeft = pressed ? kIconEdgeColor : kWhite;
    const COLORREF innerBottomRight = pressed ? kWhite : kIconEdgeColor;
    DrawRoundFrame(dc, r, face, m_frameStyle, dark, innerTopLeft, innerBottomRight, dark);
    // Centred: a 40 x 36 button puts the 32-pixel icon at (4, 2), and at (5, 3) while pressed.
    int x = (r.Width() - kIconSize) / 2;
    int y = (r.Height() - kIconSize) / 2;
    if (pressed) {
        ++x;
        ++y;
    }
    const QPixmap pixmap = icon().pixmap(kIconSize, kIconSize, QIcon::Normal);
    if (isEnabled()) {
        dc.GetPainter()->drawPixmap(x, y, pixmap);
        return;
    }
    // For a disabled button the icon is laid on the face colour in an off-screen image so
    // DrawImageDisabled can emboss it; the inner scope ends the memory CDC before the image is
    // drawn.
    QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
    {
        CDC memory(&image);
        memory.FillSolidRect(RECT{0, 0, kIconSize, kIconSize}, face);
        memory.GetPainter()->drawPixmap(0, 0, pixmap);
        DrawImageDisabled(memory, RECT{0, 0, kIconSize, kIconSize}, face, kWhite, GetSysColor(COLOR_BTNSHADOW));
    }
    dc.GetPainter()->drawImage(x, y, image);
}

void CButtonEx::DrawTextButton(CDC& dc, const RECT& r, bool pressed)
{
    // Text buttons use the dialog background and the grey outer edge only; both inner edge colours
    // are kNoColor.
    DrawRoundFrame(dc, r, GetDialogBkColor(), m_frameStyle, kTextEdgeColor, kNoColor, kNoColor, kTextEdgeColor);
    CFont font;
    // The font is built anew on every paint, from the face named by the string resource, at 9
    // points.
    font.CreatePointFont(kTextPointSize, LoadStringResource(kFaceNameId));
    CSelectFont select(dc, &font);
    dc.SetTextColor(isEnabled() ? kBlack : kTextEdgeColor);
    dc.SetBkMode(TRANSPARENT);
    RECT text = r;
    // The text stays 2 pixels inside the frame; pressing moves it 1 pixel right and down.
    text.Inflate(-2, -2);
    if (pressed)
        text.Offset(1, 1);
    dc.DrawText(this->text().toStdString(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS);
}

void CButtonEx::focusOutEvent(QFocusEvent* event)
{
    // The base handler runs first, so Qt's own focus handling is done before the parent hears of
    // it.
    QPushButton::focusOutEvent(event);
    if (CWndBase* parent = GetParentWnd()) {
        // The header is a stack local, so the pointer passed to the parent is valid only during
        // the SendMessage call.
        NMHDR header;
        header.hwndFrom = this;
        header.idFrom = GetDlgCtrlID();
        header.code = kNotifyKillFocus;
        parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
}
