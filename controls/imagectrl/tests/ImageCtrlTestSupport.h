// Shared pieces of the image control's tests: a picture whose pixels say where they are, an
// owner window that records every notice, and mouse drags through real Qt events.
#pragma once

#include "controls/imagectrl/ImageCtrl.h"
#include "media/image/Dib.h"

#include <QImage>
#include <QPoint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

// Pixel-wise comparison; the failure names the first differing pixel and how many differ.
::testing::AssertionResult SameImage(const QImage& actual, const QImage& expected);

// A 24-bit picture whose pixel (x, y) is red x & 255, green y & 255, blue the high bits of both
// (x, y below 4096).
std::unique_ptr<CDib> MakeCodedDib(int width, int height);
// The picture position a screen colour encodes.
QPoint DecodePixel(QRgb rgb);

struct Notice {
    int code = 0;
    UINT idFrom = 0;
    CWndBase* from = nullptr;
    bool hasArea = false;
    CCornerRect area;
    bool hasPoint = false;
    POINT point{};
};

// The owner: records the notices of its image control.
class CNoticeOwner : public CWnd {
public:
    std::vector<Notice> notices;
    std::function<void(const Notice&)> onNotice;

    void Clear() { notices.clear(); }
    // The codes in order, leaving out the paint and cursor notices unless asked for.
    std::vector<int> Codes(bool withCursorAndPaint = false) const;
    int Count(int code) const;
    const Notice* Last(int code) const;

protected:
    bool OnNotify(WPARAM id, NMHDR* header, LRESULT* result) override;
};

// Presses at `from`, moves in steps to `to` and releases there (widget coordinates).
void Drag(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}, int steps = 4);
void MoveWithButton(QWidget* widget, QPoint to, Qt::KeyboardModifiers modifiers = {});
// Processes pending events (paints included).
void Pump(int ms = 0);

// An owner window holding one image control of the given client size, shown.
struct ImageCtrlHarness {
    CNoticeOwner owner;
    CImageCtrl* ctrl = nullptr;
    std::unique_ptr<CDib> image;

    ImageCtrlHarness(int width, int height, DWORD style = 0);
    void Show();
    // Shows a coded picture of the size (fit mode).
    void ShowCoded(int width, int height);
    // The control as its window shows it now (what the partial repaints left there).
    QImage Screen() const;
    // The control drawn afresh in full.
    QImage Fresh() const;
};
