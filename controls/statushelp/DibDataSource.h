// The data source through which the views copy a picture to the clipboard as a device-
// independent bitmap: CacheDib offers the picture, SetClipboard hands it to the clipboard.
// Nothing that could not be offered ever reaches the clipboard: the user's clipboard is left
// as it was and the caller learns of the failure.
#pragma once

#include <memory>

class CDib;
class QMimeData;

class CDibDataSource {
public:
    CDibDataSource();
    ~CDibDataSource();
    CDibDataSource(const CDibDataSource&) = delete;
    CDibDataSource& operator=(const CDibDataSource&) = delete;

    // Offers the picture as a DIB; false (and nothing offered) when it cannot be rendered.
    bool CacheDib(const CDib& dib);
    bool HasData() const { return m_data != nullptr; }
    // Puts what was offered on the clipboard, which takes it; false when nothing was offered
    // or there is no clipboard. The source is empty afterwards.
    bool SetClipboard();

private:
    std::unique_ptr<QMimeData> m_data;
};
