/*
 * Loads a plug-in module by path, keeping the loader's error on failure, and installs Sink with
 * this object as context so each shown message lands in its list; the destructor removes the sink
 * before unloading.
 */
#include "hostplugins/tests/HostStandIn.h"

HostStandIn::HostStandIn(const std::string& pluginPath)
{
    m_module = LoadModule(pluginPath);
    if (!m_module) {
        m_error = GetModuleLoadError();
        return;
    }
    if (auto set = Export<HostSetMessageSinkProc>(kHostSetMessageSinkExport))
        set(&HostStandIn::Sink, this);
}

HostStandIn::~HostStandIn()
{
    if (!m_module)
        return;
    if (auto set = Export<HostSetMessageSinkProc>(kHostSetMessageSinkExport))
        set(nullptr, nullptr);
    FreeModule(m_module);
}

void HostStandIn::Sink(const char* text, const char* caption, uint32_t type, HostWindow, void* context)
{
    static_cast<HostStandIn*>(context)->m_messages.push_back({text, caption, type});
}

std::string BuiltPluginPath(const char* fileName)
{
    return std::string(PVX_BINARY_DIR) + "/bin/" + fileName;
}
