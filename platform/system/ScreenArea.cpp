/*
 * Keeps the one process-wide screen-area provider in an atomic pointer, so installing and asking
 * may happen on different threads.
 */
#include "platform/system/ScreenArea.h"

#include <atomic>

namespace {
std::atomic<ScreenAreaProvider> g_provider{nullptr};
}

void SetScreenAreaProvider(ScreenAreaProvider provider)
{
    g_provider.store(provider);
}

bool GetScreenArea(RECT* area)
{
    ScreenAreaProvider provider = g_provider.load();
    // The provider fills a local copy, so *area changes only on success.
    RECT r;
    if (!provider || !area || !provider(&r))
        return false;
    *area = r;
    return true;
}
