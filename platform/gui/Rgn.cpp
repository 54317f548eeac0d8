/*
 * Wraps a QRegion behind GDI-style calls. Each Create call or SetFromRegion replaces the region
 * and marks the object created, and the combine, offset and box calls return RGN_ERROR until that
 * has happened. Their results report the region's shape through GetKindCode.
 */
#include "platform/gui/Rgn.h"

#include <QPolygon>

bool CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    RECT r{left, top, right, bottom};
    r.Normalize();
    m_region = QRegion(r.left, r.top, r.Width(), r.Height());
    MarkCreated();
    return true;
}

bool CRgn::CreateEllipticRgn(int left, int top, int right, int bottom)
{
    RECT r{left, top, right, bottom};
    r.Normalize();
    m_region = QRegion(r.left, r.top, r.Width(), r.Height(), QRegion::Ellipse);
    MarkCreated();
    return true;
}

bool CRgn::CreatePolygonRgn(const POINT* points, int count)
{
    // With fewer than three points the call fails and the current region stays as it was.
    if (!points || count < 3)
        return false;
    QPolygon polygon;
    for (int i = 0; i < count; ++i)
        polygon << QPoint(points[i].x, points[i].y);
    // WindingFill keeps parts where a self-crossing outline overlaps itself inside the region.
    m_region = QRegion(polygon, Qt::WindingFill);
    MarkCreated();
    return true;
}

void CRgn::SetFromRegion(const QRegion& region)
{
    m_region = region;
    MarkCreated();
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    if (!a || !a->IsCreated())
        return RGN_ERROR;
    // RGN_COPY needs only a; b is not checked.
    if (mode == RGN_COPY) {
        SetFromRegion(a->m_region);
        return GetKindCode();
    }
    if (!b || !b->IsCreated())
        return RGN_ERROR;
    switch (mode) {
    // The result is computed from a and b before SetFromRegion stores it, so this region may be
    // passed as a or b.
    case RGN_AND: SetFromRegion(a->m_region & b->m_region); break;
    case RGN_OR: SetFromRegion(a->m_region | b->m_region); break;
    case RGN_XOR: SetFromRegion(a->m_region ^ b->m_region); break;
    case RGN_DIFF: SetFromRegion(a->m_region - b->m_region); break;
    default: return RGN_ERROR;
    }
    return GetKindCode();
}

int CRgn::OffsetRgn(int dx, int dy)
{
    if (!IsCreated())
        return RGN_ERROR;
    m_region.translate(dx, dy);
    return GetKindCode();
}

int CRgn::GetRgnBox(RECT* box) const
{
    if (!IsCreated())
        return RGN_ERROR;
    const QRect r = m_region.boundingRect();
    if (box)
        *box = r.isEmpty() ? RECT{} : RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    return GetKindCode();
}

void CRgn::DeleteObject()
{
    m_region = QRegion();
    CGdiObject::DeleteObject();
}

int CRgn::GetKindCode() const
{
    if (m_region.isEmpty())
        return NULLREGION;
    // One rectangle is a simple region; several make a complex one.
    return m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
