// Helpers shared by the plug-in tests: the plug-ins' paths in the build tree, a direct
// dlopen of a plug-in as an outside program would load it, outside tools, and pictures
// turned into top-down R, G, B bytes so any two decodings can be compared.
#pragma once

#include "media/plugins/ImporterHost.h"
#include "plugins/ImagePlugin.h"

#include <cstdint>
#include <string>
#include <vector>

class CImageBuffer;

namespace plugintest {

inline const std::string kBin = PVX_BINARY_DIR "/bin/";
inline const std::string kImporterPattern = kBin + "Importer/*.gim";
inline const std::string kExporterPattern = kBin + "Exporter/*.gex";
inline const std::string kTestsDir = PVX_SOURCE_DIR "/plugins/tests/";

// One export that must fail with `want` and leave no file at `path`.
struct FailedExportCase {
    const char* name;
    std::string path;
    int type;
    bool cancel; // the progress callback cancels half-way
    ImageStatus want;
};
// Writes a 4 x 100 picture of each case's type through an exporter's map entry.
void ExpectFailedExports(ImageExportMapProcFn write, const std::vector<FailedExportCase>& cases);

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // top-down
};

// Pillow's decoding of a picture file, converted to RGB.
RgbPicture PillowDecode(const std::string& path);
RgbPicture DibToRgb(const ImportedDib& dib);
// Image types 1, 4, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18 and 20 (CMYK as its complements).
RgbPicture ImageToRgb(const CImageBuffer& image);
// The largest difference of one sample; -1 when the sizes differ.
int MaxDifference(const RgbPicture& a, const RgbPicture& b);

// A plug-in loaded with dlopen, its exports looked up with dlsym.
class DirectPlugin {
public:
    explicit DirectPlugin(const std::string& path);
    ~DirectPlugin();
    DirectPlugin(const DirectPlugin&) = delete;
    DirectPlugin& operator=(const DirectPlugin&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    void* Symbol(const char* name) const;
    template <typename Fn>
    Fn Get(const char* name) const
    {
        return reinterpret_cast<Fn>(Symbol(name));
    }

private:
    void* m_handle = nullptr;
};

} // namespace plugintest
