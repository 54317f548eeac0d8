/*
 * Tracks every live Qt sound device in a registry that is never destroyed, so ShutdownSoundDevices
 * can close them all while the QApplication still exists. Devices add themselves to the registry
 * and remove themselves through the Note functions. The shutdown flag stops the factory from
 * making new devices until InstallQtSoundDevices clears it and installs the static factory again.
 * The scope type ties installing and shutting down to a lifetime and then stops the server loops.
 */
#include "platform/gui/SoundDevicesQt.h"

#include <QMediaDevices>
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/gui/SoundInputQt.h"
#include "platform/gui/SoundOutputPulse.h"
#include "platform/gui/SoundServerConnection.h"
#include "platform/gui/SoundServerLoops.h"

namespace {

struct LiveDevices {
    // Guards both lists and the shutdown flag.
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
    // Removes every occurrence; a pointer not in the list is ignored.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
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
        // Copies are taken so that Close runs without the lock held: code that Close reaches may
        // destroy devices, which calls NoteSoundDeviceGone and takes this non-recursive mutex.
        outputs = live.outputs;
        inputs = live.inputs;
    }
    // Closing gives buffers back to their owners, who may close other devices meanwhile:
    // only those still alive are closed.
    for (SoundInputDevice* device : inputs) {
        std::unique_lock lock(live.mutex);
        if (std::find(live.inputs.begin(), live.inputs.end(), device) == live.inputs.end())
            continue;
        // Unlocked before Close for the same reason; the check just before it skips devices
        // already gone.
        lock.unlock();
        device->Close();
    }
    for (SoundOutputDevice* device : outputs) {
        std::unique_lock lock(live.mutex);
        if (std::find(live.outputs.begin(), live.outputs.end(), device) == live.outputs.end())
            continue;
        lock.unlock();
        device->Close();
    }
    ShutdownSoundServerConnection();
    // The factory is cleared only when Qt's factory is the one installed, so any other factory
    // stays in place.
    if (dynamic_cast<QtSoundDeviceFactory*>(GetSoundDeviceFactory()))
        SetSoundDeviceFactory(nullptr);
}

QtSoundDevicesScope::~QtSoundDevicesScope()
{
    // Devices are closed before the server loops stop, since closing may still need them.
    ShutdownSoundDevices();
    StopSoundServerLoops();
}

std::unique_ptr<SoundOutputDevice> QtSoundDeviceFactory::CreateOutput()
{
    // Whether the server is there is asked at each Open: one that starts after the program,
    // or comes back, is played to.
    if (IsShutDown())
        return nullptr;
    return std::make_unique<PulseSoundOutput>();
}

std::unique_ptr<SoundInputDevice> QtSoundDeviceFactory::CreateInput()
{
    // A missing input device makes the factory return null instead of a device that cannot open.
    if (IsShutDown() || QMediaDevices::audioInputs().isEmpty())
        return nullptr;
    return std::make_unique<QtSoundInput>();
}

bool QtSoundDeviceFactory::IsShutDown()
{
    std::lock_guard lock(Live().mutex);
    return Live().shutDown;
}

void InstallQtSoundDevices()
{
    {
        std::lock_guard lock(Live().mutex);
        Live().shutDown = false;
    }
    // The factory lives for the whole process; installing again reuses the same object.
    static QtSoundDeviceFactory factory;
    SetSoundDeviceFactory(&factory);
}

QAudioFormat ToQtAudioFormat(const WAVEFORMATEX& format)
{
    QAudioFormat f;
    f.setSampleRate(static_cast<int>(format.nSamplesPerSec));
    f.setChannelCount(format.nChannels);
    switch (format.wBitsPerSample) {
    case 8: f.setSampleFormat(QAudioFormat::UInt8); break;
    case 16: f.setSampleFormat(QAudioFormat::Int16); break;
    case 32: f.setSampleFormat(QAudioFormat::Int32); break;
    default: break; // Qt has no 24-bit samples: no device takes the format
    }
    // Any sample width other than 8, 16 or 32 leaves the sample format unset.
    return f;
}
