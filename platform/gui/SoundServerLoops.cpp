#include "platform/gui/SoundServerLoops.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// libpulse's threaded main loop and context, seen as opaque pointers.
using LoopNew = void* (*)();
using LoopFunction = void (*)(void*);
using LoopApi = void* (*)(void*);
using LoopSignal = void (*)(void*, int);
using LoopCallback = void (*)(void*, void*);
using LoopOnce = void (*)(void*, LoopCallback, void*);
using ContextNew = void* (*)(void*, const char*);
using ContextConnect = int (*)(void*, const char*, int, const void*);
using ContextState = int (*)(void*);

constexpr int kContextFailed = 5; // PA_CONTEXT_FAILED
// How Qt Multimedia names its process-wide connection ("QtPulseAudio:<pid>").
constexpr std::string_view kQtConnectionName = "QtPulseAudio:";

struct Loops {
    std::mutex mutex;
    std::vector<void*> alive;
    // Qt's contexts made and not yet connected, with the main-loop interface each runs on.
    std::vector<std::pair<void*, void*>> unconnected;
};

Loops& TheLoops()
{
    // Never destroyed: the library frees its loops during the program's last teardown.
    static Loops* loops = new Loops;
    return *loops;
}

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The live threaded loop behind a main-loop interface, or null.
void* LoopOfApi(void* api)
{
    static const LoopApi getApi = Next<LoopApi>("pa_threaded_mainloop_get_api");
    if (!api || !getApi)
        return nullptr;
    std::lock_guard lock(TheLoops().mutex);
    for (void* loop : TheLoops().alive)
        if (getApi(loop) == api)
            return loop;
    return nullptr;
}

void* TakeUnconnected(void* context)
{
    std::lock_guard lock(TheLoops().mutex);
    auto& list = TheLoops().unconnected;
    const auto it = std::find_if(list.begin(), list.end(), [context](const auto& c) { return c.first == context; });
    if (it == list.end())
        return nullptr;
    void* api = it->second;
    list.erase(it);
    return api;
}

void WakeWaiters(void* loop, void*)
{
    static const LoopSignal signal = Next<LoopSignal>("pa_threaded_mainloop_signal");
    if (signal)
        signal(loop, 0);
}

} // namespace

// The program's definitions stand in front of libpulse's for every caller in the process;
// they note the loop and hand on to libpulse's own.
extern "C" __attribute__((visibility("default"))) void* pa_threaded_mainloop_new()
{
    static const LoopNew next = Next<LoopNew>("pa_threaded_mainloop_new");
    void* loop = next ? next() : nullptr;
    if (loop) {
        std::lock_guard lock(TheLoops().mutex);
        TheLoops().alive.push_back(loop);
    }
    return loop;
}

extern "C" __attribute__((visibility("default"))) void pa_threaded_mainloop_free(void* loop)
{
    static const LoopFunction next = Next<LoopFunction>("pa_threaded_mainloop_free");
    {
        std::lock_guard lock(TheLoops().mutex);
        auto& alive = TheLoops().alive;
        alive.erase(std::remove(alive.begin(), alive.end(), loop), alive.end());
    }
    if (next)
        next(loop);
}

extern "C" __attribute__((visibility("default"))) void* pa_context_new(void* api, const char* name)
{
    static const ContextNew next = Next<ContextNew>("pa_context_new");
    void* context = next ? next(api, name) : nullptr;
    // Only Qt Multimedia's own connection is looked after; others keep libpulse's behaviour.
    if (context && name && std::string_view(name).starts_with(kQtConnectionName)) {
        std::lock_guard lock(TheLoops().mutex);
        TheLoops().unconnected.emplace_back(context, api);
    }
    return context;
}

// Qt Multimedia 6.4 connects again a few seconds after its connection fails, but only when
// the failure is reported from the loop thread. With no server at all libpulse fails at once,
// inside the connect call; Qt then gives up for the rest of the run, and neither a server that
// comes back nor one started after the program is ever used. Such a failure is handed on as
// the loop-thread one: the context is failed already, and whoever waits on the loop for its
// state is woken from that thread, so Qt's retry stays armed until a server answers.
extern "C" __attribute__((visibility("default"))) int pa_context_connect(void* context, const char* server, int flags,
                                                                        const void* spawn)
{
    static const ContextConnect next = Next<ContextConnect>("pa_context_connect");
    static const ContextState state = Next<ContextState>("pa_context_get_state");
    static const LoopOnce once = Next<LoopOnce>("pa_threaded_mainloop_once_unlocked");
    if (!next)
        return -1;
    const int result = next(context, server, flags, spawn);
    void* loop = LoopOfApi(TakeUnconnected(context));
    if (result >= 0 || !loop || !state || !once || state(context) != kContextFailed)
        return result;
    // The caller holds the loop's lock, so the wake-up runs only once it waits.
    once(loop, WakeWaiters, nullptr);
    return 0;
}

int StopSoundServerLoops()
{
    static const LoopFunction stop = Next<LoopFunction>("pa_threaded_mainloop_stop");
    std::vector<void*> loops;
    {
        std::lock_guard lock(TheLoops().mutex);
        loops = TheLoops().alive;
    }
    if (!stop)
        return 0;
    // Stopping takes the loop's lock, ends its thread and joins it; a loop stopped already is
    // left alone by libpulse.
    for (void* loop : loops)
        stop(loop);
    return static_cast<int>(loops.size());
}
