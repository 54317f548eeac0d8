// Text drawing and measuring of the drawing context.
#include "platform/gui/DC.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>

namespace {

// Keeps only the red, green and blue bytes, fully opaque.
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The explicit length means no terminating zero is needed.
QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// DT_CENTER wins over DT_RIGHT. Vertical alignment applies only to single-line text; multi-line
// text is top-aligned and wraps with DT_WORDBREAK or DT_EDITCONTROL. Ampersands mark mnemonics
// unless DT_NOPREFIX is set.
int QtFlags(UINT format)
{
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & (DT_WORDBREAK | DT_EDITCONTROL))
            flags |= Qt::TextWordWrap;
    }
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    return flags;
}

// Line breaking as in an edit control: between words, and a word longer than the line at the
// line's end. Qt's word wrap lets such a word run past the line, so where one does the breaks
// are made here and the text comes back as explicit lines; otherwise it comes back as it is.
QString BreakLikeAnEditControl(const QString& text, const QFont& font, QPaintDevice* device, int width, int flags)
{
    const QFontMetrics fm(font, device);
    // The text comes back unchanged when the width is not positive or Qt's own wrapping fits it;
    // the huge height only leaves the measurement unbounded.
    if (width <= 0 || fm.boundingRect(QRect(0, 0, width, 0x3FFFFFFF), flags, text).width() <= width)
        return text;
    QString laid = text;
    // Newlines become line separators, so one paragraph still breaks there; tabs become spaces
    // unless they are expanded.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (!(flags & Qt::TextExpandTabs))
        laid.replace(QLatin1Char('\t'), QLatin1Char(' '));
    QTextLayout layout(laid, font, device);
    QTextOption option;
    // Breaking anywhere is what cuts a word wider than the line at the line's end.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = laid.mid(line.textStart(), line.textLength());
        // Spaces where a line breaks hang past its end unseen, as in an edit control; left out
        // here, they would widen the line beyond the rectangle.
        if (part.endsWith(QChar::LineSeparator))
            part.chop(1);
        else
            while (part.endsWith(QLatin1Char(' ')))
                part.chop(1);
        lines.append(part);
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QFont CDC::CurrentQFont() const
{
    return m_font->ToQFont();
}

// The top of the text cell goes at (x, y), with the baseline at the ascent. Escapement is in
// tenths of a degree counterclockwise and Qt rotates clockwise, so 900 gives rotate(-90); the
// background box is laid out after the rotation and turns with the text. Save and restore keep
// both changes local.
bool CDC::TextOut(int x, int y, std::string_view text)
{
    if (!m_painter)
        return false;
    const QFont font = CurrentQFont();
    m_painter->setFont(font);
    const QFontMetrics fm(font, m_painter->device());
    const QString s = ToQString(text);
    m_painter->save();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->translate(x, y);
    if (m_font->GetLogFont().lfEscapement != 0)
        m_painter->rotate(-m_font->GetLogFont().lfEscapement / 10.0);
    if (m_bkMode == OPAQUE)
        m_painter->fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), ToQColor(m_bkColor));
    m_painter->setPen(ToQColor(m_textColor));
    m_painter->drawText(QPoint(0, fm.ascent()), s);
    m_painter->restore();
    return true;
}

int CDC::DrawText(std::string_view text, RECT* rect, UINT format)
{
    if (!rect)
        return 0;
    const QFont font = CurrentQFont();
    const QFontMetrics fm(font, m_painter ? m_painter->device() : nullptr);
    QString s = ToQString(text);
    int flags = QtFlags(format);
    RECT r = *rect;
    const int width = std::max<LONG>(0, r.Width());
    // Both ellipsis styles shorten at the right end.
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        // Each line is shortened on its own; the mnemonic ampersands stay countable.
        const Qt::TextElideMode mode = Qt::ElideRight;
        QStringList lines = s.split(QLatin1Char('\n'));
        for (QString& line : lines)
            line = fm.elidedText(line, mode, width, flags & Qt::TextShowMnemonic);
        s = lines.join(QLatin1Char('\n'));
    }
    // Only multi-line, word-broken edit-control text is broken this way.
    if ((format & DT_WORDBREAK) && (format & DT_EDITCONTROL) && !(format & DT_SINGLELINE)) {
        const QString broken = BreakLikeAnEditControl(s, font, m_painter ? m_painter->device() : nullptr, width, flags);
        if (broken != s) {
            s = broken;
            flags &= ~Qt::TextWordWrap; // the lines are final: measuring and drawing keep them
        }
    }
    // Only measures: left and top stay, right and bottom are rewritten, and nothing is drawn.
    // Alignment is forced to left and top, and the width is unbounded unless wrapping. Example:
    // text 50 wide at left 10 gives right 60. Empty text gives height 0.
    if (format & DT_CALCRECT) {
        const bool wrap = flags & Qt::TextWordWrap;
        const QRect bound = fm.boundingRect(QRect(r.left, r.top, wrap ? width : 0x3FFFFFFF, 0x3FFFFFFF),
                                            (flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom)) | Qt::AlignLeft | Qt::AlignTop,
                                            s);
        const int h = s.isEmpty() ? 0 : bound.height();
        rect->right = r.left + bound.width();
        rect->bottom = r.top + h;
        return h;
    }
    // Measuring works without a painter; drawing does not.
    if (!m_painter)
        return 0;
    m_painter->setFont(font);
    const QRect box(r.left, r.top, width, std::max<LONG>(0, r.Height()));
    // In OPAQUE mode the background fills the area the text covers, clipped to the box unless
    // DT_NOCLIP, and that area's height is returned.
    const QRect used = m_painter->boundingRect(box, flags, s);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_bkMode == OPAQUE && !s.isEmpty())
        m_painter->fillRect((flags & Qt::TextDontClip) ? used : used.intersected(box), ToQColor(m_bkColor));
    m_painter->setPen(ToQColor(m_textColor));
    m_painter->drawText(box, flags, s);
    return s.isEmpty() ? 0 : used.height();
}

// The height is the font's line height, whatever the text.
SIZE CDC::GetTextExtent(std::string_view text) const
{
    const QFontMetrics fm(CurrentQFont(), m_painter ? m_painter->device() : nullptr);
    return SIZE{fm.horizontalAdvance(ToQString(text)), fm.height()};
}

// The height is ascent plus descent with no leading, and a weight of zero reads as FW_NORMAL.
bool CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
    if (!tm)
        return false;
    const QFont font = CurrentQFont();
    const QFontMetrics fm(font, m_painter ? m_painter->device() : nullptr);
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmHeight = fm.ascent() + fm.descent();
    tm->tmInternalLeading = std::max(0, tm->tmHeight - font.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = m_font->GetLogFont().lfWeight == 0 ? FW_NORMAL : m_font->GetLogFont().lfWeight;
    return true;
}
