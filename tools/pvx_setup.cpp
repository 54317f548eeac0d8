// The install step: writes the machine registry file beside the program, with "HomePath" set
// to the program's folder under each program's base key, so the build tree runs as an
// installed program does. Values already in the file are kept.
//
//   pvx_setup <program folder>

#include "platform/system/Registry.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const kBaseKeys[] = {"SOFTWARE\\Pelora\\PVPI", "SOFTWARE\\Pelora\\PVReader"};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    char resolved[PATH_MAX];
    if (!::realpath(argv[1], resolved)) {
        std::fprintf(stderr, "pvx_setup: no such folder: %s\n", argv[1]);
        return 1;
    }
    const std::string home = resolved;
    const std::string file = home + "/registry/" + registry::kLocalMachineFileName;
    const bool ok = registry::UpdateFile(file, "Registry: HKEY_LOCAL_MACHINE (written by the install step)",
                                         [&](RegistryFile& machine) {
                                             for (const char* key : kBaseKeys) {
                                                 if (!machine.Set(key, "HomePath", RegValue::FromString(home)))
                                                     return false;
                                             }
                                             return true;
                                         });
    if (!ok) {
        std::fprintf(stderr, "pvx_setup: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}
