// A tiny plug-in for the module tests: one exported function, one hidden one, a resource table.
#include "platform/system/ModuleResource.h"

#include <cstring>

PVX_DECLARE_RESOURCE_TABLE;

namespace {

struct Row {
    char ext[8];
    char module[32];
};
const Row kInfo[] = {{".TST", "TEST.GIM"}, {".TS2", "TEST.GIM"}};
const uint8_t kPicture[] = {0xFF, 0xD8, 0xFF, 0xD9};

} // namespace

extern "C" __attribute__((visibility("default"))) int TestModuleAdd(int a, int b)
{
    return a + b;
}

// Reads a string of the module's own table, as a plug-in does for its messages.
extern "C" __attribute__((visibility("default"))) int TestModuleOwnString(unsigned id, char* out, size_t size)
{
    auto text = LoadTableString(PvxResourceTable, id);
    if (!text || text->size() >= size)
        return -1;
    std::memcpy(out, text->c_str(), text->size() + 1);
    return static_cast<int>(text->size());
}

extern "C" int TestModuleHidden()
{
    return 1;
}

PVX_RESOURCE_TABLE = {
    {"IMPORTINFO", "#1000", kInfo, sizeof kInfo},
    {"JPEG", "#2003", kPicture, sizeof kPicture},
    {"HELP", "Manual", "<html></html>", 13},
    PVX_STRING_RESOURCE(2000, "Pelora Velostra"),
    PVX_STRING_RESOURCE(7, "ファイルが壊れています"),
    {},
};
