// The outside image-browser host as far as its two plug-ins of this system see it: it loads a
// plug-in module by path, looks its exports up by name, hands it the records of
// HostPluginApi.h and collects the messages it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostplugins/HostPluginApi.h"
#include "platform/system/Module.h"

struct HostMessage {
    std::string text;
    std::string caption;
    uint32_t type = 0;
};

class HostStandIn {
public:
    explicit HostStandIn(const std::string& pluginPath);
    ~HostStandIn();
    HostStandIn(const HostStandIn&) = delete;
    HostStandIn& operator=(const HostStandIn&) = delete;

    bool Loaded() const { return m_module != nullptr; }
    std::string LoadError() const { return m_error; }

    template <typename Proc>
    Proc Export(const char* name) const
    {
        return GetModuleFunction<Proc>(m_module, name);
    }

    const std::vector<HostMessage>& Messages() const { return m_messages; }
    void ClearMessages() { m_messages.clear(); }

private:
    static void Sink(const char* text, const char* caption, uint32_t type, HostWindow owner, void* context);

    HMODULE m_module = nullptr;
    std::string m_error;
    std::vector<HostMessage> m_messages;
};

// Where the build put the host plug-ins.
std::string BuiltPluginPath(const char* fileName);
