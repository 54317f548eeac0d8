// The real sound devices: the sound server's default output and input (SoundOutputPulse.h,
// SoundInputPulse.h), on one connection (SoundServerConnection.h). The program installs them
// once at start-up, after the QApplication exists; they report on its thread. Before the
// QApplication goes, the program ends them all (ShutdownSoundDevices, or SoundServerDevicesScope).
#pragma once

#include "platform/system/SoundDevice.h"

class SoundServerDeviceFactory final : public SoundDeviceFactory {
public:
    // Null after the shutdown; an output is made even while the sound server is away (its
    // Open fails then). An input is null when the server has no input or does not answer
    // within the connect bound; the next record asks again.
    std::unique_ptr<SoundOutputDevice> CreateOutput() override;
    std::unique_ptr<SoundInputDevice> CreateInput() override;

private:
    static bool IsShutDown();
};

// Makes the sound server's devices the process-wide sound devices (SetSoundDeviceFactory).
void InstallSoundServerDevices();

// Ends every sound device of the process while the QApplication still exists: open devices
// are reset and closed (their buffers given back, their streams ended), the server connection
// and its thread are ended, and no device is made any more.
void ShutdownSoundDevices();

// Installs the devices for its lifetime and shuts them down when it ends, so that no stream
// callback or connection thread outlives the QApplication. Declared in main after the
// QApplication and before the application object, so it ends between the two.
class SoundServerDevicesScope {
public:
    SoundServerDevicesScope() { InstallSoundServerDevices(); }
    ~SoundServerDevicesScope() { ShutdownSoundDevices(); }
    SoundServerDevicesScope(const SoundServerDevicesScope&) = delete;
    SoundServerDevicesScope& operator=(const SoundServerDevicesScope&) = delete;
};

// What the sound server offers: its sinks, and its sources that are not a sink's monitor (a
// monitor records what is played, not what is heard). Asked within this turn's bound; nothing
// when the server is away or does not answer.
struct SoundServerOffer {
    bool output = false;
    bool input = false;
};
SoundServerOffer AskSoundServerDevices();

// Bookkeeping of the devices for ShutdownSoundDevices (called by the devices themselves).
void NoteSoundDeviceMade(SoundOutputDevice* device);
void NoteSoundDeviceMade(SoundInputDevice* device);
void NoteSoundDeviceGone(SoundOutputDevice* device);
void NoteSoundDeviceGone(SoundInputDevice* device);
