// A region of whole pixels (clip regions, hit areas), over QRegion.
#pragma once

#include "platform/gui/GdiConst.h"
#include "platform/gui/GdiObject.h"

#include <QRegion>

class CRgn : public CGdiObject {
public:
    CRgn() : CGdiObject(Kind::Region) {}

    bool CreateRectRgn(int left, int top, int right, int bottom);
    bool CreateRectRgnIndirect(const RECT& r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }
    bool CreateEllipticRgn(int left, int top, int right, int bottom);
    bool CreatePolygonRgn(const POINT* points, int count);
    void SetFromRegion(const QRegion& region);
    // Combines a and b into this region; returns the region kind, RGN_ERROR when either is missing.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int OffsetRgn(int dx, int dy);
    bool PtInRegion(int x, int y) const { return m_region.contains(QPoint(x, y)); }
    int GetRgnBox(RECT* box) const;
    bool IsEmpty() const { return m_region.isEmpty(); }
    const QRegion& GetRegion() const { return m_region; }
    void DeleteObject() override;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int GetKindCode() const;

private:
    QRegion m_region;
};
