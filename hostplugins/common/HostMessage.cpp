/*
 * Routes plug-in message-box reports to a host-installed sink, or to standard error when none is
 * set, and fills fixed-size host text fields. A mutex guards the sink and its context, which
 * PvxHostSetMessageSink replaces together; ShowHostMessage copies both under the lock and calls
 * the sink outside it. Texts are cut with Utf8Cut so no UTF-8 character is split.
 */
#include "hostplugins/common/HostMessage.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/system/ModuleResource.h"

namespace {

std::mutex g_sinkLock;
HostMessageSink g_sink = nullptr;
void* g_sinkContext = nullptr;

// The longest prefix of at most `limit` bytes that does not split a UTF-8 character.
size_t Utf8Cut(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t n = limit;
    // Steps back over continuation bytes: with limit 3 and "a" followed by a three-byte character,
    // text[3] and text[2] are continuations, so n ends at 1.
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

PVX_HOST_EXPORT void PvxHostSetMessageSink(HostMessageSink sink, void* context)
{
    std::lock_guard lock(g_sinkLock);
    g_sink = sink;
    g_sinkContext = context;
}

std::string HostString(const PvxResource* table, uint32_t id)
{
    return LoadTableString(table, id).value_or(std::string());
}

PlugInInfo MakePlugInInfo(const std::string& name, const void* entry)
{
    PlugInInfo info{};
    info.interfaceVersion = kHostInterfaceVersion;
    CopyHostText(info.name, name);
    info.entryCount = 1;
    info.entries = entry;
    return info;
}

void CopyHostText(char* field, size_t fieldSize, const std::string& text)
{
    if (fieldSize == 0)
        return;
    // One byte is kept for the terminator; the memset zero-fills the unused rest of the field.
    const size_t n = Utf8Cut(text, fieldSize - 1);
    std::memset(field, 0, fieldSize);
    std::memcpy(field, text.data(), n);
}

void ShowHostMessage(const PvxResource* table, uint32_t textId, uint32_t captionId, uint32_t type,
                     HostWindow owner)
{
    std::string text = HostString(table, textId);
    text.resize(Utf8Cut(text, kHostMessageTextLimit));
    std::string caption = HostString(table, captionId);
    caption.resize(Utf8Cut(caption, kHostMessageCaptionLimit));

    HostMessageSink sink;
    void* context;
    {
        std::lock_guard lock(g_sinkLock);
        sink = g_sink;
        context = g_sinkContext;
    }
    if (sink)
        sink(text.c_str(), caption.c_str(), type, owner, context);
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}
