/*
 * Wraps dlopen, dlsym and dlclose, keeping each thread's last load error in a thread-local string
 * that a successful load clears.
 */
#include "platform/system/Module.h"

#include <dlfcn.h>

namespace {
thread_local std::string t_lastError;
}

HMODULE LoadModule(const std::string& path)
{
    // RTLD_LOCAL: plug-ins export the same names, and each must keep its own.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* message = ::dlerror();
        // dlerror can return null, so a message naming the path is stored instead.
        t_lastError = message ? message : "cannot load " + path;
        return nullptr;
    }
    t_lastError.clear();
    return static_cast<HMODULE>(handle);
}

std::string GetModuleLoadError()
{
    return t_lastError;
}

void* GetModuleSymbol(HMODULE module, const char* name)
{
    if (!module || !name)
        return nullptr;
    return ::dlsym(module, name);
}

bool FreeModule(HMODULE module)
{
    return module && ::dlclose(module) == 0;
}
