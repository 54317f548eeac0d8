/*
 * Shows a frameless box painted with the JPEG picture from the program's resources and an optional
 * right-aligned white text, sized to the picture and fitted to and centred on the primary screen.
 * showEvent starts a clock on the first showing. OK, Cancel and a left click all go through
 * Finish. Finish ends the dialog at once when no minimum time applies, the clock has not started,
 * the time is used up, or the box was clicked. Otherwise it sets the single close timer for the
 * rest of the time, and the timer handler calls Finish again, which checks once more.
 */
#include "ui/docdialogs/AboutDlog.h"

#include "media/draw/DibDraw.h"
#include "media/jpeg/JpegService.h"
#include "platform/gui/DC.h"
#include "platform/gui/GdiConst.h"
#include "platform/gui/Resources.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

CAboutDlog::CAboutDlog(QWidget* parent, int minimumMs, std::string text)
    : CDialog(IDD_ABOUT, parent), m_text(std::move(text)), m_minimumMs(minimumMs)
{
    // No caption: the picture is the whole window.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

CAboutDlog::~CAboutDlog() = default;

bool CAboutDlog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The controls only mark places: the box paints the picture and the text itself.
    for (UINT id : {IDC_ABOUT_PICTURE, IDC_ABOUT_TEXT, UINT(IDOK)})
        if (QWidget* control = GetDlgItem(id))
            control->hide();
    if (!m_text.empty())
        SetDlgItemText(IDC_ABOUT_TEXT, m_text);
    if (const ImageResource* jpeg = FindImageResource(IDR_ABOUT_PICTURE))
        JpegToDib(std::span<const uint8_t>(jpeg->data, jpeg->size), m_picture);
    // Without a picture control the template size is used; a decoded picture replaces it, taking
    // the absolute value of the height because a DIB height may be negative.
    QSize size = GetDlgItem(IDC_ABOUT_PICTURE) ? GetDlgItem(IDC_ABOUT_PICTURE)->size() : this->size();
    if (m_picture.IsValid())
        size = QSize(m_picture.GetSize().cx, std::abs(m_picture.GetSize().cy));
    setFixedSize(size);
    // Fitted into the desktop and centred on it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        // boundedTo clamps each side separately, so a 2000x600 picture on a 1920x1040 desktop
        // gives 1920x600 and the picture is cut off, not scaled.
        const QSize fitted = size.boundedTo(desktop.size());
        setFixedSize(fitted);
        move(desktop.center() - QPoint(fitted.width() / 2, fitted.height() / 2));
    }
    return true;
}

void CAboutDlog::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    // Only the first showing starts the clock, so hiding and showing again does not restart the
    // minimum time.
    if (!m_shown.isValid())
        m_shown.start();
}

int CAboutDlog::GetRemainingMs() const
{
    // Zero when no minimum was asked for or the box was never shown, which makes Finish close at
    // once.
    if (m_minimumMs <= 0 || !m_shown.isValid())
        return 0;
    // For example, a 3000 ms minimum shown 1200 ms ago leaves 1800; once the minimum has passed
    // the result is clamped to 0.
    return static_cast<int>(std::max<qint64>(0, m_minimumMs - m_shown.elapsed()));
}

void CAboutDlog::Finish()
{
    const int remaining = m_closedByClick ? 0 : GetRemainingMs();
    if (remaining <= 0) {
        // A pending close timer is killed so it cannot fire after the dialog has ended.
        KillTimer(kCloseTimer);
        EndDialog(IDOK);
        return;
    }
    // The dialog stays open and the event loop keeps running until the timer comes back through
    // OnTimer.
    SetTimer(kCloseTimer, static_cast<UINT>(remaining));
}

void CAboutDlog::OnTimer(UINT id)
{
    if (id != kCloseTimer)
        return CDialog::OnTimer(id);
    // Timers may fire a little early: what is left of the minimum time is waited out too.
    KillTimer(kCloseTimer);
    Finish();
}

void CAboutDlog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return CDialog::mousePressEvent(event);
    // Set before Finish so that the remaining time counts as zero.
    m_closedByClick = true;
    Finish();
}

void CAboutDlog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    if (m_picture.IsValid())
        DrawDibAll(dc, m_picture);
    else
        dc.FillSolidRect(RECT{0, 0, width(), height()}, RGB(0, 127, 170));
    const QWidget* area = GetDlgItem(IDC_ABOUT_TEXT);
    if (m_text.empty() || !area)
        return;
    const QRect g = area->geometry();
    // QRect's right and bottom are inclusive while RECT's are exclusive, hence the +1.
    RECT r{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.DrawText(m_text, &r, DT_RIGHT | DT_NOPREFIX | DT_WORDBREAK);
}

void ShowAboutBox(QWidget* parent)
{
    // No minimum time and no text, so the first click, OK or Cancel closes the box.
    CAboutDlog box(parent, 0, std::string());
    box.DoModal();
}
