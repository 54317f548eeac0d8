#include "platform/gui/SoundServerLoops.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// libpulse's threaded main loop, seen as an opaque pointer.
using LoopNew = void* (*)();
using LoopFunction = void (*)(void*);

struct Loops {
    std::mutex mutex;
    std::vector<void*> alive;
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
