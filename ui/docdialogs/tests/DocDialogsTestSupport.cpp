/*
 * Builds the objects the document dialog tests share. ProgramSettings points the user and machine
 * registry directories into a scratch folder through environment variables and records a home
 * folder there. MakePicture fills a 24-bit gradient, and WriteWaveFile writes a short 8-bit mono
 * RIFF WAVE file. MakeAnnotation uses both of these to give image and sound annotations real
 * content. PyString quotes text for the Python scripts the tests run.
 */
#include "ui/docdialogs/tests/DocDialogsTestSupport.h"

#include "media/image/ImageBuffer.h"
#include "media/util/ProfileSettings.h"
#include "platform/system/Registry.h"

#include <gtest/gtest.h>

#include <cstdint>

// m_registry is declared before m_user and m_machine, so the scratch folder exists before the two
// environment variables point into it. The home folder is written last, after the settings root
// and path are set.
ProgramSettings::ProgramSettings()
    : m_user(registry::kUserDirVariable, m_registry / "user"),
      m_machine(registry::kMachineDirVariable, m_registry / "machine")
{
    SetSettingsRoot(HKEY_CURRENT_USER);
    SetSettingsPath("SOFTWARE\\Pelora\\PVPI");
    SetHome(std::string(PVX_BINARY_DIR) + "/bin");
}

ProgramSettings::~ProgramSettings() = default;

void ProgramSettings::SetHome(const std::string& folder)
{
    // Writes to the machine hive, whose directory variable the constructor pointed into the
    // scratch folder. Later calls replace the earlier value.
    registry::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pelora\\PVPI", "HomePath", folder);
}

void MakePicture(CImageBuffer& picture, int width, int height)
{
    // Bytes go in blue, green, red order per pixel. Blue rises across x: at width 64, x = 63 gives
    // 63*255/64 = 251. Green rises down y. Red is (x+y)*3 wrapped to a byte by the cast.
    picture.Create(0, SIZE{width, height}, kImageTypeBgr24);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture.GetRowPointer(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(x * 255 / width);
            row[3 * x + 1] = static_cast<uint8_t>(y * 255 / height);
            row[3 * x + 2] = static_cast<uint8_t>((x + y) * 3);
        }
    }
}

void WriteWaveFile(const std::string& path, int samples)
{
    // These write little-endian values, low byte first, as RIFF needs. For example, u16(8) is the
    // bytes 8 and 0.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string data;
    for (int i = 0; i < samples; ++i)
        data += static_cast<char>(128 + (i % 40 < 20 ? 60 : -60));
    // The RIFF size 36 + data counts "WAVE" (4), the fmt chunk header and body (8+16) and the data
    // header (8). With 2000 samples the size is 2036. The format is PCM (1), one channel, 11025
    // samples and 11025 bytes per second, block align 1, 8 bits.
    const std::string bytes = "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) +
                              u16(1) + u32(11025) + u32(11025) + u16(1) + u16(8) + "data" +
                              u32(static_cast<uint32_t>(data.size())) + data;
    ScratchFolder::WriteFile(path, bytes);
}

CAnoItem MakeAnnotation(int kind, RECT area, const std::string& text, const std::string& folder,
                        const std::string& file)
{
    CAnoItem item(kAnoKindText, "山田", CAnoItem::GetLocalTime(), CAnoArea(area, 1));
    if (kind == kAnoKindText) {
        item.SetTextAnnotation(text);
    } else if (kind == kAnoKindImage) {
        CImageBuffer picture;
        MakePicture(picture, 64, 48);
        EXPECT_TRUE(item.SetImage(folder + "/" + file, picture));
    } else {
        // 2000 samples at 11025 Hz play for about 0.18 s.
        WriteWaveFile(folder + "/" + file, 2000);
        EXPECT_TRUE(item.SetSoundFile(folder + "/" + file));
    }
    item.SetArea(CAnoArea(area, 1));
    return item;
}

// Only backslash and single quote are escaped. Every other byte, including UTF-8 bytes of Japanese
// text and newlines, is copied as is. For example, it's becomes 'it\'s'.
std::string PyString(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out + "'";
}
