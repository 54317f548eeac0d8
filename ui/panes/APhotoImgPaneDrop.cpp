// The image pane as the drop target of the authoring window: which dropped files it takes.
#include "ui/panes/APhotoImgPane.h"

#include "ui/panes/DroppedFiles.h"

bool APhotoImgPane::CanDropData(const QMimeData* data) const
{
    const DroppedFiles files = CountDroppedFiles(data);
    if (files.documents > 0 && files.images > 0)
        return false;
    // One document opens; one picture opens or joins the picture shown; two pictures open
    // side by side.
    return files.documents == 1 || (!m_refuseImages && (files.images == 1 || files.images == 2));
}

DROPEFFECT APhotoImgPane::OnDragEnter(const QMimeData* data, DWORD, int, int)
{
    return CanDropData(data) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DROPEFFECT APhotoImgPane::OnDragOver(const QMimeData* data, DWORD, int, int)
{
    return CanDropData(data) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DROPEFFECT APhotoImgPane::OnDragScroll(CWndBase*, DWORD, int, int)
{
    // The pane never scrolls during a drag: the drag-over question decides.
    return DROPEFFECT_NONE;
}

BOOL APhotoImgPane::OnDrop(const QMimeData* data, DROPEFFECT, int, int)
{
    return CanDropData(data) ? TRUE : FALSE;
}

void APhotoImgPane::AddDropFormat(UINT format)
{
    m_image->AddDropFormat(format);
}

const QMimeData* APhotoImgPane::GetDropData() const
{
    return m_image->GetDropData();
}
