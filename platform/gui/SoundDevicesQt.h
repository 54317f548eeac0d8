// The real sound devices, on Qt Multimedia's default input and output. The program installs
// them once at start-up, after the QApplication exists; they report on its thread.
#pragma once

#include <QAudioFormat>

#include "platform/system/SoundDevice.h"

class QtSoundDeviceFactory final : public SoundDeviceFactory {
public:
    // Null when Qt lists no such device.
    std::unique_ptr<SoundOutputDevice> CreateOutput() override;
    std::unique_ptr<SoundInputDevice> CreateInput() override;
};

// Makes the Qt devices the process-wide sound devices (SetSoundDeviceFactory).
void InstallQtSoundDevices();

// The Qt form of a PCM format: 8-bit samples are unsigned, 16-bit ones signed, as in wave files.
QAudioFormat ToQtAudioFormat(const WAVEFORMATEX& format);
