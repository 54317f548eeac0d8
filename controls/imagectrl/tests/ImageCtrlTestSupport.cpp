/*
 * Test helpers for the image control: a pixel-by-pixel image comparer, a 24-bit picture whose
 * colours encode each pixel's position and its decoder, an owner that records notices, mouse drags
 * made of real Qt events, an event pump, and a harness that places one control 20 pixels inside an
 * owner window. A test builds the harness and then calls ShowCoded or Show. Screen grabs what the
 * window really shows after pumping, while Fresh renders the control anew, so comparing the two
 * checks what partial repaints left behind.
 */
#include "ImageCtrlTestSupport.h"

#include "platform/gui/Dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

::testing::AssertionResult SameImage(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    // Every differing pixel is counted, but the post-increment test makes only the first one set
    // `first`.
    int count = 0;
    QPoint first;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y) && count++ == 0)
                first = QPoint(x, y);
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " pixels differ, first at " << first.x() << "," << first.y()
                                         << ": " << std::hex << actual.pixel(first) << " instead of "
                                         << expected.pixel(first);
}

std::unique_ptr<CDib> MakeCodedDib(int width, int height)
{
    auto dib = std::make_unique<CDib>();
    if (!dib->Create(SIZE{width, height}, 24))
        return nullptr;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dib->GetRow(y);
        for (int x = 0; x < width; ++x) {
            // DIB rows hold blue, green and red in that order. For pixel (300, 200) the bytes are
            // red 44, green 200 and blue 1 << 4 = 16.
            row[3 * x + 2] = uint8_t(x & 255);
            row[3 * x + 1] = uint8_t(y & 255);
            row[3 * x + 0] = uint8_t(((x >> 8) & 15) << 4 | ((y >> 8) & 15));
        }
    }
    return dib;
}

QPoint DecodePixel(QRgb rgb)
{
    // Inverts MakeCodedDib for x and y below 4096. Rgb(44, 200, 16) gives x = 44 | 1 << 8 = 300
    // and y = 200 | 0 << 8 = 200.
    return QPoint(qRed(rgb) | (qBlue(rgb) >> 4) << 8, qGreen(rgb) | (qBlue(rgb) & 15) << 8);
}

std::vector<int> CNoticeOwner::Codes(bool withCursorAndPaint) const
{
    std::vector<int> codes;
    for (const Notice& n : notices) {
        // Every code from ICN_CURSORARROW to ICN_CURSORMOVE counts as a cursor notice.
        const bool noise = n.code == ICN_PAINT || (n.code >= ICN_CURSORARROW && n.code <= ICN_CURSORMOVE);
        if (withCursorAndPaint || !noise)
            codes.push_back(n.code);
    }
    return codes;
}

int CNoticeOwner::Count(int code) const
{
    return int(std::count_if(notices.begin(), notices.end(), [code](const Notice& n) { return n.code == code; }));
}

const Notice* CNoticeOwner::Last(int code) const
{
    for (auto it = notices.rbegin(); it != notices.rend(); ++it)
        if (it->code == code)
            return &*it;
    return nullptr;
}

bool CNoticeOwner::OnNotify(WPARAM id, NMHDR* header, LRESULT* result)
{
    Notice n;
    n.code = header->code;
    n.idFrom = header->idFrom;
    n.from = header->hwndFrom;
    EXPECT_EQ(UINT(id), header->idFrom);
    const auto* record = reinterpret_cast<const NMIMAGECTRL*>(header);
    // The payload is copied by value, so the notice still holds it after the call. With a null
    // data pointer, hasArea and hasPoint stay false.
    if ((n.code == ICN_AREACHANGING || n.code == ICN_AREACHANGED) && record->data) {
        n.hasArea = true;
        n.area = *static_cast<const CCornerRect*>(record->data);
    }
    if ((n.code == ICN_MOUSEENTER || n.code == ICN_MOUSEMOVE) && record->data) {
        n.hasPoint = true;
        n.point = *static_cast<const POINT*>(record->data);
    }
    notices.push_back(n);
    // The notice is stored first, so the callback already finds it in `notices`.
    if (onNotice)
        onNotice(n);
    *result = 0;
    return true;
}

void MoveWithButton(QWidget* widget, QPoint to, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseEvent(QTest::MouseMove, widget, Qt::NoButton, modifiers, to);
}

void Drag(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers, int steps)
{
    QTest::mousePress(widget, Qt::LeftButton, modifiers, from);
    // Integer steps end exactly on `to`. With steps of 0 only the press and the release are sent.
    for (int i = 1; i <= steps; ++i)
        MoveWithButton(widget, from + (to - from) * i / steps, modifiers);
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, to);
}

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    // Runs at least once even when ms is 0; each pass handles events for up to 10 ms.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < ms);
}

ImageCtrlHarness::ImageCtrlHarness(int width, int height, DWORD style)
{
    owner.resize(width + 40, height + 40);
    ctrl = new CImageCtrl;
    ctrl->Create(WS_CHILD | WS_VISIBLE | style, RECT{20, 20, 20 + width, 20 + height}, &owner, IDC_IMAGECTRL);
}

void ImageCtrlHarness::Show()
{
    owner.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    Pump();
    // The tests step the timers themselves.
    ctrl->KillTimer(kImageCtrlAntsTimer);
}

void ImageCtrlHarness::ShowCoded(int width, int height)
{
    image = MakeCodedDib(width, height);
    ctrl->SetImage(image.get(), FALSE, FALSE);
    Show();
}

QImage ImageCtrlHarness::Screen() const
{
    Pump();
    const QPoint at = ctrl->mapTo(&owner, QPoint(0, 0));
    QScreen* screen = owner.screen() ? owner.screen() : QGuiApplication::primaryScreen();
    // Grabbed at the control's offset inside the owner and converted to RGB32, so pixels compare
    // directly with Fresh.
    return screen->grabWindow(owner.winId(), at.x(), at.y(), ctrl->width(), ctrl->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage ImageCtrlHarness::Fresh() const
{
    return ctrl->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
