// The real sound devices: Qt Multimedia's default input and the sound server's default output
// (SoundOutputPulse.h). The program installs them once at start-up, after the QApplication
// exists; they report on its thread. Before the QApplication goes, the program ends them all
// (ShutdownSoundDevices, or QtSoundDevicesScope).
#pragma once

#include <QAudioFormat>

#include "platform/system/SoundDevice.h"

class QtSoundDeviceFactory final : public SoundDeviceFactory {
public:
    // Null after the shutdown; an output is made even while the sound server is away (its
    // Open fails then). An input is null when Qt lists no input device.
    std::unique_ptr<SoundOutputDevice> CreateOutput() override;
    std::unique_ptr<SoundInputDevice> CreateInput() override;

private:
    static bool IsShutDown();
};

// Makes the Qt devices the process-wide sound devices (SetSoundDeviceFactory).
void InstallQtSoundDevices();

// Ends every Qt sound device of the process while the QApplication still exists: open devices
// are reset and closed (their buffers given back, their sinks and sources destroyed) and no
// device is made any more.
void ShutdownSoundDevices();

// Installs the Qt devices for its lifetime. When it ends, the devices are shut down and the
// sound server connection's thread is stopped (SoundServerLoops.h), so that Qt Multimedia's
// teardown after main returns has nothing left to collide with. Declared in main after the
// QApplication and before the application object, so it ends between the two.
class QtSoundDevicesScope {
public:
    QtSoundDevicesScope() { InstallQtSoundDevices(); }
    ~QtSoundDevicesScope();
    QtSoundDevicesScope(const QtSoundDevicesScope&) = delete;
    QtSoundDevicesScope& operator=(const QtSoundDevicesScope&) = delete;
};

// Bookkeeping of the Qt devices for ShutdownSoundDevices (called by the devices themselves).
void NoteSoundDeviceMade(SoundOutputDevice* device);
void NoteSoundDeviceMade(SoundInputDevice* device);
void NoteSoundDeviceGone(SoundOutputDevice* device);
void NoteSoundDeviceGone(SoundInputDevice* device);

// The Qt form of a PCM format: 8-bit samples are unsigned, wider ones signed, as in wave files;
// 24-bit samples, which Qt lacks, give a format no device supports.
QAudioFormat ToQtAudioFormat(const WAVEFORMATEX& format);
