// The real sound devices, on Qt Multimedia's default input and output. The program installs
// them once at start-up, after the QApplication exists; they report on its thread. Before the
// QApplication goes, the program ends them all (ShutdownSoundDevices, or QtSoundDevicesScope).
#pragma once

#include <QAudioFormat>

#include "platform/system/SoundDevice.h"

class QtSoundDeviceFactory final : public SoundDeviceFactory {
public:
    // Null when Qt lists no such device.
    std::unique_ptr<SoundOutputDevice> CreateOutput() override;
    std::unique_ptr<SoundInputDevice> CreateInput() override;

private:
    static bool IsShutDown();
};

// Makes the Qt devices the process-wide sound devices (SetSoundDeviceFactory).
void InstallQtSoundDevices();

// Ends every Qt sound device of the process while the QApplication still exists: open devices
// are reset and closed (their buffers given back, their sinks and sources destroyed), no device
// is made any more, and the sound server gets the time to answer the close of the last stream.
// Qt Multimedia's process-wide connection to the sound server is torn down after main returns,
// without taking its own lock; a stream that is still open, or a reply still on its way, then
// races with the connection's thread and can abort the program inside libpulse.
void ShutdownSoundDevices();

// Installs the Qt devices for its lifetime and shuts them down when it ends. Declared in main
// after the QApplication and before the application object, so it ends between the two.
class QtSoundDevicesScope {
public:
    QtSoundDevicesScope() { InstallQtSoundDevices(); }
    ~QtSoundDevicesScope() { ShutdownSoundDevices(); }
    QtSoundDevicesScope(const QtSoundDevicesScope&) = delete;
    QtSoundDevicesScope& operator=(const QtSoundDevicesScope&) = delete;
};

// Bookkeeping of the Qt devices for ShutdownSoundDevices (called by the devices themselves).
void NoteSoundDeviceMade(SoundOutputDevice* device);
void NoteSoundDeviceMade(SoundInputDevice* device);
void NoteSoundDeviceGone(SoundOutputDevice* device);
void NoteSoundDeviceGone(SoundInputDevice* device);
// A sink or source was stopped and destroyed just now.
void NoteSoundStreamClosed();

// The Qt form of a PCM format: 8-bit samples are unsigned, 16-bit ones signed, as in wave files.
QAudioFormat ToQtAudioFormat(const WAVEFORMATEX& format);
