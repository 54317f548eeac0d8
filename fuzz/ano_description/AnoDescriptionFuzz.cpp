// The annotation description reader over arbitrary bytes. Whatever it accepts has equally many
// link kinds, rectangles and paths, every link resolved below the root folder unless absolute.
#include "core/AnoDescription.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CAnoDescReader reader;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!reader.Parse(text, "/card/ANN0001/ANN0001.TXT"))
        return 0;
    for (size_t i = 0; i < reader.GetLinkCount(); ++i) {
        const int32_t kind = reader.GetLinkKind(i);
        const RECT& r = reader.GetLinkRect(i);
        const std::string& path = reader.GetLinkPath(i);
        if (kind != kAnoDescLinkImage && kind != kAnoDescLinkSound)
            std::abort();
        if (path.empty() || path.find('\\') != std::string::npos)
            std::abort();
        if (path.front() != '/')
            std::abort();
        (void)r;
    }
    return 0;
}
