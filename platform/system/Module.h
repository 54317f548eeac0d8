// Loading plug-in modules (shared objects) at run time and looking up their exports by name.
#pragma once

#include <string>

struct ModuleTag;
using HMODULE = ModuleTag*;

// Loads the module at `path` with every symbol resolved now; null on failure
// (GetModuleLoadError says why). Loading a module twice gives the same handle, counted twice.
HMODULE LoadModule(const std::string& path);
// The loader's message for this thread's last failure; empty when there is none.
std::string GetModuleLoadError();
// The address of an exported symbol; null when the module has none of that name.
void* GetModuleSymbol(HMODULE module, const char* name);
// Drops one count of the module; it is unloaded when none is left.
bool FreeModule(HMODULE module);

// An exported function by name, typed as the caller expects it.
template <typename Function>
Function GetModuleFunction(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(GetModuleSymbol(module, name));
}
