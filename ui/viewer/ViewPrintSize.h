// The viewer print dialog's size arithmetic, in integers: millimetre texts and pixels of the
// screen resolution, the largest print size the page leaves the picture, and the smallest
// resolution at which it still fits. Every division is guarded: a page without room for the
// picture (a caption taller than the printable height) has a largest size of 0, and then
// nothing can be printed.
#pragma once

#include <string>

class CViewPrintSize {
public:
    // The three texts of the dialog's edits.
    struct Fields {
        std::string resolution;
        std::string height;
        std::string width;
    };

    explicit CViewPrintSize(int screenDpi = 96) : m_dpi(screenDpi > 0 ? screenDpi : 96) {}

    void SetPicture(int width, int height);
    // The page's room for the picture in printer pixels at the printer's resolution; the
    // picture is fitted into it with its aspect ratio kept.
    void SetRoom(int roomWidth, int roomHeight, int printerDpiX, int printerDpiY);
    int GetLargestWidth() const { return m_largestWidth; }
    int GetLargestHeight() const { return m_largestHeight; }
    // 0 when nothing fits.
    int GetMinResolution() const { return m_minResolution; }
    bool CanPrint() const { return m_largestWidth > 0 && m_largestHeight > 0 && m_minResolution > 0; }

    int MmToPixels(int mm) const;
    std::string PixelsToMmText(int pixels) const;
    // picture extent x dpi / size, at least the smallest resolution; "" when not positive.
    std::string ResolutionText(int pictureExtent, int size) const;
    // Both sizes at the resolution, each within 1 .. the largest; the largest for 0 or less.
    void SizeFromResolution(int resolution, int& width, int& height) const;

    // The dialog's start: the largest size, its resolution, the sizes that resolution gives.
    Fields Start() const;
    // What typing into one edit does to the others (the edited text is rewritten only when
    // it had to be limited).
    void HeightEdited(Fields& fields) const;
    void WidthEdited(Fields& fields) const;
    void ResolutionEdited(Fields& fields) const;
    // The print button at the resolution: true when the resolution is high enough for the
    // page; else the fields are corrected to the smallest resolution and false.
    bool CheckResolution(Fields& fields) const;

private:
    void SizesToFields(int width, int height, Fields& fields) const;

    int m_dpi;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_largestWidth = 0;
    int m_largestHeight = 0;
    int m_minResolution = 0;
};

// The text's leading decimal number (0 for none), as the dialog reads its edits.
int ParseFieldNumber(const std::string& text);
