// The image pane's zoom: steps in and out that stop at the fitted view, zooming onto an area,
// the bounds that keep the steps near the picture or the area, and quarter turns of the
// picture with its areas.
#include "ui/panes/APhotoImgPane.h"

#include "media/image/Dib.h"
#include "ui/panes/AnoAreaTransform.h"

#include <algorithm>
#include <cstdlib>

namespace {

POINT Centre(const RECT& r)
{
    return POINT{LONG((int64_t(r.left) + r.right) / 2), LONG((int64_t(r.top) + r.bottom) / 2)};
}

} // namespace

bool APhotoImgPane::HasBitmap() const
{
    return m_image && CDib::IsValid(m_image->GetImage());
}

SIZE APhotoImgPane::ImageSize() const
{
    return HasBitmap() ? m_image->GetImage()->GetSize() : SIZE{0, 0};
}

void APhotoImgPane::UpdateZoomBounds()
{
    const int64_t fit = m_image->GetFitZoom();
    m_lowerZoom = fit - fit / 10;
    const RECT& area = !m_zoomArea.IsEmpty() ? m_zoomArea : GetFirstArea().GetRect();
    m_upperZoom = m_zoomFlag && !area.IsEmpty() ? 2 * m_image->CalcFitZoom(area) : 2 * m_lowerZoom;
}

void APhotoImgPane::FitWhenNotZoomed()
{
    // Until the user zooms, the picture fills the control whatever its size.
    if (!m_zoomed && HasBitmap())
        m_image->SetZoom(m_image->GetFitZoom(), TRUE);
}

POINT APhotoImgPane::ZoomStepCentre(int64_t zoom) const
{
    const SIZE size = ImageSize();
    const POINT middle{size.cx / 2, size.cy / 2};
    const RECT& area = GetFirstArea().GetRect();
    if (area.IsEmpty())
        return middle;
    const int64_t fit = m_image->GetFitZoom();
    if (std::llabs(fit - zoom) < zoom / 10)
        return middle;
    const POINT centre = Centre(area);
    if (zoom >= m_image->CalcFitZoom(area))
        return centre;
    // Zoomed out further than the area needs: the centre moves towards the picture's middle,
    // the more the nearer the zoom is to the fitted view.
    int64_t divisor = zoom - fit;
    if (divisor <= 0)
        divisor = 1;
    const int64_t step = zoom / 10;
    return POINT{LONG(centre.x - (int64_t(centre.x) - middle.x) * step / divisor),
                 LONG(centre.y - (int64_t(centre.y) - middle.y) * step / divisor)};
}

void APhotoImgPane::ZoomAt(int64_t zoom, int x, int y)
{
    UpdateZoomBounds();
    m_zoomed = true;
    // A drag under the held button ends before the picture moves beneath it.
    m_image->EndDrag();
    m_image->SetZoomAt(zoom, x, y);
}

void APhotoImgPane::ZoomIn()
{
    const int64_t zoom = m_image->GetZoom();
    const int64_t next = zoom * 10 / 9;
    const int64_t fit = m_image->GetFitZoom();
    m_zoomFlag = true;
    if (zoom >= fit || next < fit) {
        const POINT centre = ZoomStepCentre(zoom);
        ZoomAt(next, centre.x, centre.y);
    } else {
        // The step would pass the fitted view: the owner returns to it instead.
        PostToOwner(kResetZoom);
    }
}

void APhotoImgPane::ZoomOut()
{
    if (!HasBitmap())
        return;
    const int64_t zoom = m_image->GetZoom();
    const int64_t next = zoom - zoom / 10;
    if (next < m_lowerZoom)
        return;
    const int64_t fit = m_image->GetFitZoom();
    if (zoom <= fit || next > fit) {
        const POINT centre = ZoomStepCentre(zoom);
        ZoomAt(next, centre.x, centre.y);
    } else {
        PostToOwner(kResetZoom);
    }
}

void APhotoImgPane::ZoomToRect(const RECT& rect)
{
    const int64_t width = std::max<int64_t>(1, int64_t(rect.right) - rect.left);
    const int64_t height = std::max<int64_t>(1, int64_t(rect.bottom) - rect.top);
    const RECT client = m_image->GetClientRect();
    const int64_t zoom = height < width ? client.Width() * int64_t(10000) / width : client.Height() * int64_t(10000) / height;
    const POINT centre = Centre(rect);
    ZoomAt(zoom, centre.x, centre.y);
}

void APhotoImgPane::ZoomToArea()
{
    if (!m_zoomArea.IsEmpty())
        return;
    const CAnoArea first = GetFirstArea();
    if (first.GetRect().IsEmpty())
        return;
    StoreAreas({first}, true);
    m_zoomFlag = true;
    ZoomToRect(first.GetRect());
    SetToolMode(kToolHand);
}

void APhotoImgPane::SetZoomArea(const RECT& rect)
{
    m_zoomArea = rect;
    m_zoomFlag = true;
    ZoomToRect(rect);
}

void APhotoImgPane::ClearZoomArea()
{
    m_zoomArea = RECT{};
    m_zoomFlag = false;
    m_zoomed = false;
    m_image->EndDrag();
    UpdateZoomBounds();
    m_image->SetZoom(m_image->GetFitZoom(), TRUE);
}

void APhotoImgPane::ResetZoom()
{
    ClearZoomArea();
    SetToolMode(kToolRect);
}

void APhotoImgPane::RotateRight()
{
    Rotate(90);
}

void APhotoImgPane::RotateLeft()
{
    Rotate(270);
}

void APhotoImgPane::Rotate(int degrees)
{
    const SIZE before = ImageSize();
    // The control turns the picture first: when it cannot, nothing turns.
    if (!HasBitmap() || !m_image->Rotate(degrees))
        return;
    if (!m_zoomArea.IsEmpty()) {
        CAnoArea zoomArea(m_zoomArea, kAnoShapeRect);
        RotateArea(zoomArea, degrees, before.cx, before.cy);
        m_zoomArea = zoomArea.GetRect();
    }
    std::vector<CAnoArea> areas;
    if (!m_areas.empty()) {
        CAnoArea first = m_areas.front();
        RotateArea(first, degrees, before.cx, before.cy);
        areas.push_back(first);
    }
    StoreAreas(std::move(areas), true);
    UpdateZoomBounds();
    if (m_zoomFlag) {
        const SIZE after = ImageSize();
        POINT centre{after.cx / 2, after.cy / 2};
        if (!m_zoomArea.IsEmpty())
            centre = Centre(m_zoomArea);
        else if (!GetFirstArea().GetRect().IsEmpty())
            centre = Centre(GetFirstArea().GetRect());
        m_image->SetZoomAt(m_image->GetZoom(), centre.x, centre.y);
        m_image->repaint();
    } else {
        FitWhenNotZoomed();
    }
}
