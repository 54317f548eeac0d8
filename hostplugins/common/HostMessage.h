// Message boxes of the host plug-ins: the text of a string of the plug-in's table, its caption
// string and the exclamation icon, shown through the sink the host installed (see
// HostPluginApi.h) or written to the standard error stream.
#pragma once

#include <cstdint>
#include <string>

#include "hostplugins/HostPluginApi.h"

struct PvxResource;

constexpr uint32_t kHostMbIconExclamation = 0x30;
constexpr uint32_t kHostMbIconInformation = 0x40;
constexpr size_t kHostMessageTextLimit = 120;  // bytes of a message text
constexpr size_t kHostMessageCaptionLimit = 60;

// The string `id` of `table`, empty when it has none.
std::string HostString(const PvxResource* table, uint32_t id);

// Shows string `textId` with caption string `captionId`, both cut to their limits.
void ShowHostMessage(const PvxResource* table, uint32_t textId, uint32_t captionId,
                     uint32_t type = kHostMbIconExclamation, HostWindow owner = nullptr);

// The record both plug-ins hand the host: interface version, name, one entry.
PlugInInfo MakePlugInInfo(const std::string& name, const void* entry);

// Copies text into a fixed field, NUL-terminated and cut at a whole UTF-8 character.
void CopyHostText(char* field, size_t fieldSize, const std::string& text);
template <size_t N>
void CopyHostText(char (&field)[N], const std::string& text)
{
    CopyHostText(field, N, text);
}
