// A device-dependent bitmap: a 32-bit image a memory context can draw into (double
// buffering, masks, toolbar strips, cursors).
#pragma once

#include "platform/gui/GdiObject.h"
#include "platform/system/WinTypes.h"

#include <QImage>

class CBitmap : public CGdiObject {
public:
    CBitmap() : CGdiObject(Kind::Bitmap) {}

    // A monochrome bitmap holds only black and white; block transfers into it turn the
    // source's background colour white and everything else black, and out of it paint
    // black in the target's text colour and white in its background colour.
    bool CreateBitmap(int width, int height, bool monochrome = false)
    {
        if (width <= 0 || height <= 0)
            return false;
        m_image = QImage(width, height, QImage::Format_RGB32);
        m_image.fill(Qt::black);
        m_monochrome = monochrome;
        MarkCreated();
        return !m_image.isNull();
    }
    bool IsMonochrome() const { return m_monochrome; }
    bool Attach(const QImage& image)
    {
        if (image.isNull())
            return false;
        m_image = image.convertToFormat(QImage::Format_RGB32);
        m_monochrome = false;
        MarkCreated();
        return true;
    }
    SIZE GetSize() const { return SIZE{m_image.width(), m_image.height()}; }
    QImage& GetImage() { return m_image; }
    const QImage& GetImage() const { return m_image; }
    void DeleteObject() override
    {
        m_image = QImage();
        CGdiObject::DeleteObject();
    }

private:
    QImage m_image;
    bool m_monochrome = false;
};
