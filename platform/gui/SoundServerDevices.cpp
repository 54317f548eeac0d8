#include "platform/gui/SoundServerDevices.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/gui/SoundInputPulse.h"
#include "platform/gui/SoundOutputPulse.h"
#include "platform/gui/SoundServerConnection.h"

namespace {

struct LiveDevices {
    std::mutex mutex;
    std::vector<SoundOutputDevice*> outputs;
    std::vector<SoundInputDevice*> inputs;
    bool shutDown = false;
};

LiveDevices& Live()
{
    // Never destroyed: devices kept by process-wide players may go after every static.
    static LiveDevices* live = new LiveDevices;
    return *live;
}

template <typename T>
void Remove(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Closing gives buffers back to their owners, who may close other devices meanwhile: only
// those still alive are closed.
template <typename T>
void CloseStillLive(const std::vector<T*>& devices, std::vector<T*> LiveDevices::*list)
{
    for (T* device : devices) {
        std::unique_lock lock(Live().mutex);
        const std::vector<T*>& alive = Live().*list;
        if (std::find(alive.begin(), alive.end(), device) == alive.end())
            continue;
        lock.unlock();
        device->Close();
    }
}

} // namespace

void NoteSoundDeviceMade(SoundOutputDevice* device)
{
    std::lock_guard lock(Live().mutex);
    Live().outputs.push_back(device);
}

void NoteSoundDeviceMade(SoundInputDevice* device)
{
    std::lock_guard lock(Live().mutex);
    Live().inputs.push_back(device);
}

void NoteSoundDeviceGone(SoundOutputDevice* device)
{
    std::lock_guard lock(Live().mutex);
    Remove(Live().outputs, device);
}

void NoteSoundDeviceGone(SoundInputDevice* device)
{
    std::lock_guard lock(Live().mutex);
    Remove(Live().inputs, device);
}

void ShutdownSoundDevices()
{
    LiveDevices& live = Live();
    std::vector<SoundOutputDevice*> outputs;
    std::vector<SoundInputDevice*> inputs;
    {
        std::lock_guard lock(live.mutex);
        live.shutDown = true;
        outputs = live.outputs;
        inputs = live.inputs;
    }
    CloseStillLive(inputs, &LiveDevices::inputs);
    CloseStillLive(outputs, &LiveDevices::outputs);
    ShutdownSoundServerConnection();
    if (dynamic_cast<SoundServerDeviceFactory*>(GetSoundDeviceFactory()))
        SetSoundDeviceFactory(nullptr);
}

SoundServerOffer AskSoundServerDevices()
{
    pa_threaded_mainloop* loop = SoundServerLoop();
    if (!loop)
        return {};
    // Shared with what the same press asks next (a record stream).
    const SoundServerDeadline deadline = SoundServerTurnDeadline();
    SoundServerLock lock(loop);
    pa_context* context = ReadySoundServerContext(loop, deadline);
    if (!context)
        return {};
    struct Answer {
        SoundServerOffer offer;
        int lists = 2; // still to come
    } answer;
    // Each list ends with a call whose `last` is set (negative on an error).
    pa_operation* sinks = pa_context_get_sink_info_list(
        context,
        [](pa_context*, const pa_sink_info* info, int last, void* user) {
            auto& a = *static_cast<Answer*>(user);
            if (last)
                --a.lists;
            else if (info)
                a.offer.output = true;
        },
        &answer);
    pa_operation* sources = pa_context_get_source_info_list(
        context,
        [](pa_context*, const pa_source_info* info, int last, void* user) {
            auto& a = *static_cast<Answer*>(user);
            if (last)
                --a.lists;
            else if (info && info->monitor_of_sink == PA_INVALID_INDEX)
                a.offer.input = true;
        },
        &answer);
    answer.lists -= (sinks ? 0 : 1) + (sources ? 0 : 1);
    const bool answered = WaitForSoundServer(loop, deadline, [&answer] { return answer.lists == 0; });
    for (pa_operation* op : {sinks, sources}) {
        if (!op)
            continue;
        // A cancelled request calls back no more: the answer on this stack is not reached later.
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    if (!answered) {
        DropSoundServerContext();
        return {};
    }
    return answer.offer;
}

std::unique_ptr<SoundOutputDevice> SoundServerDeviceFactory::CreateOutput()
{
    // Whether the server is there is asked at each Open: one that starts after the program,
    // or comes back, is played to.
    if (IsShutDown())
        return nullptr;
    return std::make_unique<PulseSoundOutput>();
}

std::unique_ptr<SoundInputDevice> SoundServerDeviceFactory::CreateInput()
{
    if (IsShutDown() || !AskSoundServerDevices().input)
        return nullptr;
    return std::make_unique<PulseSoundInput>();
}

bool SoundServerDeviceFactory::IsShutDown()
{
    std::lock_guard lock(Live().mutex);
    return Live().shutDown;
}

void InstallSoundServerDevices()
{
    {
        std::lock_guard lock(Live().mutex);
        Live().shutDown = false;
    }
    static SoundServerDeviceFactory factory;
    SetSoundDeviceFactory(&factory);
}
