/*
 * Builds the clipboard data for a picture and hands it over: CacheDib drops any earlier data
 * before it tries, so a failure leaves nothing offered, and SetClipboard releases the data to the
 * clipboard call, which leaves the source empty even when that call fails.
 */
#include "controls/statushelp/DibDataSource.h"

#include "media/image/Dib.h"
#include "media/draw/DibDraw.h"
#include "platform/gui/Clipboard.h"

#include <QMimeData>

CDibDataSource::CDibDataSource() = default;

CDibDataSource::~CDibDataSource() = default;

bool CDibDataSource::CacheDib(const CDib& dib)
{
    m_data.reset();
    if (!dib.IsValid())
        return false;
    m_data.reset(MakeDibMimeData(MakeDibView(dib)));
    return m_data != nullptr;
}

bool CDibDataSource::SetClipboard()
{
    if (!m_data)
        return false;
    return SetClipboardMimeData(m_data.release());
}
