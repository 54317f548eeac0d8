// Test helper: writes synthetic ZRW camera raw files (a ZRM block enclosing PRD, WBG, RIF
// and TTW blocks, then the sensor samples), so raw reading and development run end to
// end in tests. Header-only so other folders' tests can use it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zrwtest {

struct ZrwSpec {
    std::string modelCode = "QV30";
    uint16_t sensorWidth = 64, sensorHeight = 48;
    uint16_t imageWidth = 56, imageHeight = 40;
    uint8_t bits = 12;
    char storage = 'L';
    uint32_t bayer = 1;  // 1..4 in the file
    // Sample at (x, y) at the file's bit depth (before any left alignment).
    std::function<uint16_t(int, int)> sample = [](int, int) { return uint16_t(1000); };
    bool withWbg = true;
    uint8_t gainScale[4] = {2, 2, 2, 2};
    uint16_t gains[4] = {256, 256, 256, 256};
    std::optional<std::vector<uint8_t>> rif = DefaultRif();
    std::optional<uint16_t> ttwValue;                // a TTW stub whose IFD entry count is this
    std::optional<std::vector<uint8_t>> ttwTiff;     // or a whole TIFF structure (EXIF data)
    bool extraBlock = true;  // an unknown block the walk must skip

    static std::vector<uint8_t> DefaultRif()
    {
        std::vector<uint8_t> rif(60, 0);
        rif[4] = 0x80;  // exposure step 0
        rif[6] = '0';   // ISO 100
        return rif;
    }
};

inline void PutBE16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void PutBE32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}
inline void PutBlock(std::vector<uint8_t>& b, const char* tag, const std::vector<uint8_t>& data)
{
    b.push_back(0);
    b.insert(b.end(), tag, tag + 3);
    PutBE32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
}

inline std::vector<uint8_t> BuildZrw(const ZrwSpec& s)
{
    std::vector<uint8_t> prd;
    std::string version = s.modelCode + "0100";
    version.resize(8, ' ');
    prd.insert(prd.end(), version.begin(), version.end());
    PutBE16(prd, s.sensorHeight);
    PutBE16(prd, s.sensorWidth);
    PutBE16(prd, s.imageHeight);
    PutBE16(prd, s.imageWidth);
    prd.push_back(0);
    prd.push_back(s.bits);
    prd.push_back(uint8_t(s.storage));
    prd.push_back(0);
    PutBE32(prd, s.bayer);

    std::vector<uint8_t> inner;
    PutBlock(inner, "PRD", prd);
    if (s.extraBlock)
        PutBlock(inner, "XYZ", std::vector<uint8_t>(5, 0xEE));
    if (s.ttwTiff) {
        PutBlock(inner, "TTW", *s.ttwTiff);
    } else if (s.ttwValue) {
        std::vector<uint8_t> ttw(10, 0);
        ttw[8] = uint8_t(*s.ttwValue >> 8);
        ttw[9] = uint8_t(*s.ttwValue);
        PutBlock(inner, "TTW", ttw);
    }
    if (s.withWbg) {
        std::vector<uint8_t> wbg(s.gainScale, s.gainScale + 4);
        for (uint16_t g : s.gains)
            PutBE16(wbg, g);
        PutBlock(inner, "WBG", wbg);
    }
    if (s.rif)
        PutBlock(inner, "RIF", *s.rif);

    std::vector<uint8_t> file;
    PutBlock(file, "ZRM", inner);
    const int w = s.sensorWidth, h = s.sensorHeight;
    if (s.storage == 'Y') {
        std::vector<uint16_t> v;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v.push_back(s.sample(x, y));
        for (size_t i = 0; i < v.size(); i += 2) {
            const uint16_t a = v[i], b = i + 1 < v.size() ? v[i + 1] : 0;
            file.push_back(uint8_t(a >> 4));
            file.push_back(uint8_t((a & 15) << 4 | b >> 8));
            file.push_back(uint8_t(b));
        }
        return file;
    }
    static const int kLeftShift[17] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 4, 0, 2, 0, 0};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint16_t v = s.sample(x, y);
            if (s.bits == 8) {
                file.push_back(uint8_t(v));
            } else {
                const uint16_t stored = s.storage == 'L' ? uint16_t(v << kLeftShift[s.bits]) : v;
                PutBE16(file, stored);
            }
        }
    }
    return file;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace zrwtest
