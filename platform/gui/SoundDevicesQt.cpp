#include "platform/gui/SoundDevicesQt.h"

#include <QMediaDevices>

#include "platform/gui/SoundInputQt.h"
#include "platform/gui/SoundOutputQt.h"

std::unique_ptr<SoundOutputDevice> QtSoundDeviceFactory::CreateOutput()
{
    if (QMediaDevices::audioOutputs().isEmpty())
        return nullptr;
    return std::make_unique<QtSoundOutput>();
}

std::unique_ptr<SoundInputDevice> QtSoundDeviceFactory::CreateInput()
{
    if (QMediaDevices::audioInputs().isEmpty())
        return nullptr;
    return std::make_unique<QtSoundInput>();
}

void InstallQtSoundDevices()
{
    static QtSoundDeviceFactory factory;
    SetSoundDeviceFactory(&factory);
}

QAudioFormat ToQtAudioFormat(const WAVEFORMATEX& format)
{
    QAudioFormat f;
    f.setSampleRate(static_cast<int>(format.nSamplesPerSec));
    f.setChannelCount(format.nChannels);
    f.setSampleFormat(format.wBitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    return f;
}
