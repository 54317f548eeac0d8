// Parses arbitrary bytes as a registry file. Whatever is kept must write out and read back
// to the same file: a value the store accepts is never garbled by its own text form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/system/RegistryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string once = RegistryFile::Parse(text).Serialize("fuzz");
    const std::string twice = RegistryFile::Parse(once).Serialize("fuzz");
    if (once != twice)
        std::abort();
    return 0;
}
