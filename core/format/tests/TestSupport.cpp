/*
 * Provides the helpers that the core tests share. A temporary folder is made unique by mkdtemp
 * when the object is built and is removed, with everything in it, when the object is destroyed, so
 * paths built with its / operator point into a folder that lasts only as long as the object. Whole
 * files are read and written in binary mode. The helpers also generate a BGR gradient picture and
 * a short RIFF WAVE.
 */
#include "core/format/tests/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>

#include "media/sound/WaveRiff.h"

TestDir::TestDir()
{
    // mkdtemp replaces the trailing XXXXXX inside the buffer itself and returns that buffer, so
    // the template must be a writable string that outlives the call.
    std::string templ = (std::filesystem::temp_directory_path() / "coretest.XXXXXX").string();
    m_path = mkdtemp(templ.data());
}

TestDir::~TestDir()
{
    // The error_code overload keeps remove_all from throwing inside a destructor; a failed removal
    // is ignored.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::vector<uint8_t> ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWhole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void MakeTestPicture(CImageBuffer& out, int width, int height, int storageMode)
{
    out.Create(storageMode, SIZE{width, height}, kImageTypeBgr24, 1);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.GetRowPointer(y);
        for (int x = 0; x < width; ++x) {
            // Blue rises with x and green with y, from 0 toward 255; with width 8, x = 4 gives 4 *
            // 255 / 8 = 127. Red alternates between 60 and 200 in 16-pixel squares, so a picture
            // smaller than 16 by 16 has red 60 throughout.
            row[x * 3] = static_cast<uint8_t>(x * 255 / width);
            row[x * 3 + 1] = static_cast<uint8_t>(y * 255 / height);
            row[x * 3 + 2] = static_cast<uint8_t>(((x / 16 + y / 16) % 2) ? 200 : 60);
        }
    }
}

std::vector<uint8_t> MakeTestWave()
{
    WAVEFORMATEX format{};
    format.wFormatTag = 1;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.nAvgBytesPerSec = 8000;
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
    // 800 samples at 8000 per second last 0.1 s; each 40-sample period holds 20 samples at 168 and
    // 20 at 88, a 200 Hz square wave around the 8-bit midpoint 128.
    std::vector<uint8_t> samples(800);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(128 + (i % 40 < 20 ? 40 : -40));
    const std::span<const uint8_t> piece(samples);
    const auto file = BuildRiffWave(format, std::span<const std::span<const uint8_t>>(&piece, 1));
    // The result of BuildRiffWave is tested like an optional; when it holds nothing, the helper
    // returns an empty vector.
    return file ? std::vector<uint8_t>(file->begin(), file->end()) : std::vector<uint8_t>{};
}
