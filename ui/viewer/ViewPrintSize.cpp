/*
 * Converts between the print dialog's millimetre and resolution texts and pixels counted at the
 * screen resolution m_dpi, using 64-bit integer arithmetic clamped back to int. SetPicture and
 * then SetRoom must run before the field handlers, because SetRoom derives the largest fitting
 * size and the smallest resolution that every later call clamps against. Start fills all three
 * texts, and each *Edited call recomputes the other two texts from the one typed. CheckResolution
 * resets them to the smallest resolution when the typed one is too low.
 */
#include "ui/viewer/ViewPrintSize.h"

#include <algorithm>
#include <cstdint>

// Leading spaces are skipped and digits are read up to the first non-digit, so " 12mm" gives 12,
// while "-5" and "" give 0. A value past INT32_MAX returns INT32_MAX at once, before the 64-bit
// accumulator can grow further.
int ParseFieldNumber(const std::string& text)
{
    int64_t value = 0;
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int>(value);
}

void CViewPrintSize::SetPicture(int width, int height)
{
    m_pictureWidth = std::max(width, 0);
    m_pictureHeight = std::max(height, 0);
}

void CViewPrintSize::SetRoom(int roomWidth, int roomHeight, int printerDpiX, int printerDpiY)
{
    // These are cleared first, so every early return leaves CanPrint false.
    m_largestWidth = m_largestHeight = m_minResolution = 0;
    if (roomWidth <= 0 || roomHeight <= 0 || printerDpiX <= 0 || printerDpiY <= 0 || m_pictureWidth <= 0 ||
        m_pictureHeight <= 0)
        return;
    // The room in pixels of the screen resolution, as the print sizes are counted.
    const int64_t w = int64_t(roomWidth) * m_dpi / printerDpiX;
    const int64_t h = int64_t(roomHeight) * m_dpi / printerDpiY;
    if (w <= 0 || h <= 0)
        return;
    int64_t fitW, fitH;
    // Aspect ratios are compared by cross-multiplying rather than dividing; when this holds the
    // picture is relatively wider than the room, so the width binds. For example, a room of 4800 x
    // 7000 printer pixels at 600 dpi with m_dpi 96 gives w 768 and h 1120; for a 1600 x 1200
    // picture, 1,792,000 >= 921,600, so fitW is 768 and fitH is 576.
    if (int64_t(m_pictureWidth) * h >= int64_t(m_pictureHeight) * w) {
        fitW = w;
        fitH = int64_t(m_pictureHeight) * w / m_pictureWidth;
    } else {
        fitH = h;
        fitW = int64_t(m_pictureWidth) * h / m_pictureHeight;
    }
    if (fitW <= 0 || fitH <= 0)
        return;
    m_largestWidth = static_cast<int>(std::min<int64_t>(fitW, INT32_MAX));
    m_largestHeight = static_cast<int>(std::min<int64_t>(fitH, INT32_MAX));
    // Rounded up, so that the picture at this resolution never exceeds the room.
    const int64_t pixels = int64_t(m_pictureWidth) * m_dpi;
    // In the example, 1600 x 96 / 768 is exactly 200, while a largest width of 767 would give
    // 200.26, which is rounded up to 201.
    m_minResolution = static_cast<int>(std::min<int64_t>((pixels + m_largestWidth - 1) / m_largestWidth, INT32_MAX));
}

int CViewPrintSize::MmToPixels(int mm) const
{
    // Multiplying by 10 and dividing by 254 is a division by 25.4 in integers, truncated: 100 mm
    // at 96 dpi gives 96000 / 254 = 377.
    return static_cast<int>(std::clamp<int64_t>(int64_t(mm) * m_dpi * 10 / 254, INT32_MIN, INT32_MAX));
}

std::string CViewPrintSize::PixelsToMmText(int pixels) const
{
    // Adding 0.3 before truncation rounds fractions of 0.7 and above up, so 377 pixels at 96 dpi
    // give 99.74 + 0.3, which comes back as "100".
    return std::to_string(static_cast<int>(pixels * 25.4 / m_dpi + 0.3));
}

std::string CViewPrintSize::ResolutionText(int pictureExtent, int size) const
{
    if (size <= 0)
        return std::string();
    // The result is raised to the smallest resolution so the shown resolution never asks for more
    // than the room; at 96 dpi, a 1600-pixel extent at size 768 gives "200".
    const int64_t resolution = std::max<int64_t>(int64_t(pictureExtent) * m_dpi / size, m_minResolution);
    return resolution > 0 ? std::to_string(std::min<int64_t>(resolution, INT32_MAX)) : std::string();
}

void CViewPrintSize::SizeFromResolution(int resolution, int& width, int& height) const
{
    if (m_largestWidth <= 0 || m_largestHeight <= 0) {
        width = height = 0;
        return;
    }
    if (resolution <= 0) {
        width = m_largestWidth;
        height = m_largestHeight;
        return;
    }
    // Each extent is clamped to 1..largest separately, so a resolution below the smallest yields
    // the largest size and never a bigger one.
    width = static_cast<int>(std::clamp<int64_t>(int64_t(m_pictureWidth) * m_dpi / resolution, 1, m_largestWidth));
    height = static_cast<int>(std::clamp<int64_t>(int64_t(m_pictureHeight) * m_dpi / resolution, 1, m_largestHeight));
}

void CViewPrintSize::SizesToFields(int width, int height, Fields& fields) const
{
    fields.width = PixelsToMmText(width);
    fields.height = PixelsToMmText(height);
}

CViewPrintSize::Fields CViewPrintSize::Start() const
{
    Fields fields;
    fields.resolution = ResolutionText(m_pictureWidth, m_largestWidth);
    int width, height;
    SizeFromResolution(ParseFieldNumber(fields.resolution), width, height);
    SizesToFields(width, height, fields);
    return fields;
}

void CViewPrintSize::HeightEdited(Fields& fields) const
{
    int height = MmToPixels(ParseFieldNumber(fields.height));
    // A height beyond the room is cut to the largest, and only then is the edited text rewritten;
    // the width follows through the picture's aspect ratio, truncated.
    if (height > m_largestHeight) {
        height = m_largestHeight;
        fields.height = PixelsToMmText(height);
    }
    // An empty or zero height clears the width and shows resolution "0" instead of dividing by
    // zero.
    if (height <= 0 || m_pictureHeight <= 0) {
        fields.width.clear();
        fields.resolution = "0";
        return;
    }
    fields.width = PixelsToMmText(static_cast<int>(int64_t(m_pictureWidth) * height / m_pictureHeight));
    fields.resolution = ResolutionText(m_pictureHeight, height);
}

void CViewPrintSize::WidthEdited(Fields& fields) const
{
    int width = MmToPixels(ParseFieldNumber(fields.width));
    if (width > m_largestWidth) {
        width = m_largestWidth;
        fields.width = PixelsToMmText(width);
    }
    if (width <= 0 || m_pictureWidth <= 0) {
        fields.height.clear();
        fields.resolution = "0";
        return;
    }
    fields.height = PixelsToMmText(static_cast<int>(int64_t(m_pictureHeight) * width / m_pictureWidth));
    fields.resolution = ResolutionText(m_pictureWidth, width);
}

void CViewPrintSize::ResolutionEdited(Fields& fields) const
{
    int width, height;
    SizeFromResolution(ParseFieldNumber(fields.resolution), width, height);
    SizesToFields(width, height, fields);
}

bool CViewPrintSize::CheckResolution(Fields& fields) const
{
    // When nothing can print, m_minResolution is 0, so the resolution text becomes empty and
    // SizeFromResolution writes sizes of 0, shown as "0".
    if (CanPrint() && ParseFieldNumber(fields.resolution) >= m_minResolution)
        return true;
    fields.resolution = m_minResolution > 0 ? std::to_string(m_minResolution) : std::string();
    int width, height;
    SizeFromResolution(m_minResolution, width, height);
    SizesToFields(width, height, fields);
    return false;
}
