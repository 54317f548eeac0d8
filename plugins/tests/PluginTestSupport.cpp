/*
 * Turns pictures from several sources into one form, top-down rows of R, G, B bytes in an
 * RgbPicture, so that tests can compare any two decodings with MaxDifference. PillowDecode takes
 * its reference from a Python script. DibToRgb reads an imported bottom-up DIB through its colour
 * table or its 16-bit masks. ImageToRgb reads a CImageBuffer row by row, choosing the byte layout
 * by image type. DirectPlugin owns one dlopen handle for looking up exports by name, and
 * ExpectFailedExports drives an exporter's map entry through cases that must fail.
 */
#include "plugins/tests/PluginTestSupport.h"

#include "media/image/ImageBuffer.h"
#include "platform/system/testsupport/RunCommand.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace plugintest {

// The script gets the picture and an output path beside it. It prints the width and height, and
// writes the raw RGB bytes to that file. If it prints nothing or writes no file, the result stays
// 0 x 0 or has no bytes, so comparing it with a real picture gives -1.
RgbPicture PillowDecode(const std::string& path)
{
    RgbPicture p;
    const std::string out = path + ".pillow.rgb";
    std::istringstream size(RunPythonScriptFile(kTestsDir + "bmp_oracle.py", {"decode", path, out}).output);
    size >> p.width >> p.height;
    std::ifstream in(out, std::ios::binary);
    p.rgb.assign(std::istreambuf_iterator<char>(in), {});
    return p;
}

namespace {

// Widens a 5-bit channel to 8 bits by repeating its top bits in the low ones: 0 stays 0, 31
// becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
uint8_t Expand5(uint32_t v)
{
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

// The same widening for a 6-bit channel: 63 becomes 252 | 3 = 255.
uint8_t Expand6(uint32_t v)
{
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Reads pixel x of a packed row of 1-, 4- or 8-bit indices, with the leftmost pixel in the highest
// bits. For 4 bits and x = 3, perByte is 2, the byte is row[1] and the shift is 8 - 4 * 2 = 0, so
// the low nibble is the index. bits must divide 8 and the index must lie inside table.
void PutIndexed(const uint8_t* row, int x, int bits, const RGBQUAD* table, uint8_t* out)
{
    const int perByte = 8 / bits;
    const int index = (row[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1 << bits) - 1);
    out[0] = table[index].rgbRed;
    out[1] = table[index].rgbGreen;
    out[2] = table[index].rgbBlue;
}

} // namespace

RgbPicture DibToRgb(const ImportedDib& dib)
{
    RgbPicture p;
    p.width = dib.header.biWidth;
    p.height = dib.header.biHeight;
    const int bits = dib.header.biBitCount;
    // DIB rows are padded to whole 32-bit words. For 53 pixels of 24 bits, (1272 + 31) / 32 * 4 =
    // 160 bytes, one more than the 159 bytes the pixels use.
    const size_t stride = (static_cast<size_t>(p.width) * bits + 31) / 32 * 4;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    for (int y = 0; y < p.height; ++y) {
        // DIB rows run bottom-up, so output row 0 comes from the last stored row.
        const uint8_t* row = dib.bits.data() + stride * (p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            uint8_t* o = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            if (bits <= 8) {
                PutIndexed(row, x, bits, dib.colors.data(), o);
            } else if (bits == 16) {
                // The 16-bit pixel is little-endian. A green mask (masks[1]) of 0x07E0 selects the
                // 5-6-5 layout; any other mask is read as 5-5-5 with the top bit ignored.
                const uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
                const bool six = dib.masks[1] == 0x07E0;
                o[0] = Expand5(six ? v >> 11 : (v >> 10) & 31);
                o[1] = six ? Expand6((v >> 5) & 63) : Expand5((v >> 5) & 31);
                o[2] = Expand5(v & 31);
            } else {
                // 24- and 32-bit pixels store B, G, R first; the fourth byte of a 32-bit pixel is
                // skipped.
                const int bpp = bits / 8;
                o[0] = row[x * bpp + 2], o[1] = row[x * bpp + 1], o[2] = row[x * bpp];
            }
        }
    }
    return p;
}

RgbPicture ImageToRgb(const CImageBuffer& image)
{
    RgbPicture p;
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    const int type = image.GetImageType();
    // Without a palette, indexed types read through an identity grey ramp, so index i becomes grey
    // level i.
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    const RGBQUAD* table = image.GetPaletteData() ? image.GetPaletteData() : grey.data();
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = image.GetRowPointer(y);
        for (int x = 0; x < p.width; ++x) {
            uint8_t* o = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            switch (type) {
            case 1: PutIndexed(row, x, 1, table, o); break;
            case 4: PutIndexed(row, x, 4, table, o); break;
            case 8: PutIndexed(row, x, 8, table, o); break;
            // Type 14 holds one grey byte per pixel.
            case 14: o[0] = o[1] = o[2] = row[x]; break;
            // Type 10 holds two bytes per pixel, and only the second, high byte of each
            // little-endian sample is kept.
            case 10: o[0] = o[1] = o[2] = row[2 * x + 1]; break;
            // Type 9 is read as 5-5-5 only, with no mask to choose 5-6-5 as DibToRgb does.
            case 9: {
                const uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
                o[0] = Expand5((v >> 10) & 31), o[1] = Expand5((v >> 5) & 31), o[2] = Expand5(v & 31);
                break;
            }
            // Type 11 stores B, G, R and type 16 stores R, G, B.
            case 11: o[0] = row[3 * x + 2], o[1] = row[3 * x + 1], o[2] = row[3 * x]; break;
            case 16: o[0] = row[3 * x], o[1] = row[3 * x + 1], o[2] = row[3 * x + 2]; break;
            // Four bytes per pixel, read in reverse order and complemented. For example, bytes 0,
            // 0, 0 become white.
            case 12:
                o[0] = 255 - row[4 * x + 2], o[1] = 255 - row[4 * x + 1], o[2] = 255 - row[4 * x];
                break;
            // Four bytes per pixel in stored order, each complemented; the fourth byte is ignored.
            case 17: case 20:
                o[0] = 255 - row[4 * x], o[1] = 255 - row[4 * x + 1], o[2] = 255 - row[4 * x + 2];
                break;
            // Six bytes per pixel. The odd bytes are the high halves of three 16-bit samples; type
            // 13 takes them in reverse order.
            case 13: o[0] = row[6 * x + 5], o[1] = row[6 * x + 3], o[2] = row[6 * x + 1]; break;
            case 18: o[0] = row[6 * x + 1], o[1] = row[6 * x + 3], o[2] = row[6 * x + 5]; break;
            // Unknown types leave the pixel black, since resize filled the buffer with zeros.
            default: break;
            }
        }
    }
    return p;
}

// The -1 for mismatched sizes cannot be confused with a real difference, which lies between 0 and
// 255. A caller that checks only an upper bound must also check that the result is at least 0. The
// samples are promoted to int before subtracting, so 3 - 250 gives -247 and its absolute value
// 247.
int MaxDifference(const RgbPicture& a, const RgbPicture& b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return -1;
    int worst = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        worst = std::max(worst, std::abs(a.rgb[i] - b.rgb[i]));
    return worst;
}

// RTLD_NOW resolves every undefined symbol at load, so a plug-in with an unresolved dependency
// fails here and Loaded() is false, rather than failing at the first call. RTLD_LOCAL keeps its
// symbols from binding those of libraries loaded later.
DirectPlugin::DirectPlugin(const std::string& path)
    : m_handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
}

// The handle is closed only here; copying is deleted so that no two objects close the same handle.
DirectPlugin::~DirectPlugin()
{
    if (m_handle)
        ::dlclose(m_handle);
}

// Returns null both when the library did not load and when the name is not exported, so callers
// test the pointer either way.
void* DirectPlugin::Symbol(const char* name) const
{
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}

// Each case writes the same 100 rows of 12 bytes, every byte 9. The unary plus turns the
// captureless lambda into a plain function pointer, so both branches of the conditional share one
// type. The lambda returns nonzero once 50 of the rows are reported done. After every call,
// nothing may exist at the case's path, even if writing had begun.
void ExpectFailedExports(ImageExportMapProcFn write, const std::vector<FailedExportCase>& cases)
{
    std::vector<uint8_t> pixels(12 * 100, 9);
    for (const FailedExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto cancel = [](int32_t done, int32_t, intptr_t) -> int32_t { return done >= 50; };
        EXPECT_EQ(write(c.path.c_str(), c.type, pixels.data(), kPluginNoHandle, kPluginNoHandle, 0, 1,
                        nullptr, 4, 100, 96, 96, 12, 3, 8, 80, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                        c.cancel ? +cancel : nullptr, 0),
                  c.want);
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}

} // namespace plugintest
