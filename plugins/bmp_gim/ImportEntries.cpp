/*
 * The name, extension and capability entry points the importers share, each filled from the
 * kFormatName and kExtensions tables that importer defines.
 */
#include "plugins/bmp_gim/ImportEntries.h"

#include <cstring>

int32_t ImportNameProc(char* out)
{
    if (out)
        std::strcpy(out, importsupport::kFormatName);
    return 1;
}

int16_t ImportExtProc(char (*out)[kExtSlotSize], int16_t max)
{
    int16_t n = 0;
    // Copies at most max slots and returns how many; a null out gives 0.
    for (size_t i = 0; out && i < importsupport::kExtensionCount && n < max; ++i)
        std::memcpy(out[n++], importsupport::kExtensions[i].ext, kExtSlotSize);
    return n;
}

int32_t ImportCapProc(void)
{
    return 0; // the host applies crop and size requests
}
