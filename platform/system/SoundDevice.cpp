/*
 * Holds the process-wide sound device factory in an atomic pointer and checks and builds PCM
 * format descriptions. IsPlayablePcmFormat adds the device rate range to the consistency checks of
 * IsPcmSoundFormat.
 */
#include "platform/system/SoundDevice.h"

#include <atomic>

namespace {
std::atomic<SoundDeviceFactory*> g_factory{nullptr};
}

void SetSoundDeviceFactory(SoundDeviceFactory* factory)
{
    g_factory.store(factory);
}

SoundDeviceFactory* GetSoundDeviceFactory()
{
    return g_factory.load();
}

bool IsPcmSoundFormat(const WAVEFORMATEX& f)
{
    // A frame is whole bytes per channel: 2 channels of 16 bits give a block of 4, and at 44100 Hz
    // the byte rate must be 176400. The product is compared in 64 bits.
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16 || f.wBitsPerSample == 24 || f.wBitsPerSample == 32) &&
           f.nSamplesPerSec > 0 && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
           uint64_t(f.nAvgBytesPerSec) == uint64_t(f.nSamplesPerSec) * f.nBlockAlign;
}

bool IsPlayablePcmFormat(const WAVEFORMATEX& f)
{
    return IsPcmSoundFormat(f) && f.nSamplesPerSec >= kMinDeviceRate && f.nSamplesPerSec <= kMaxDeviceRate;
}

WAVEFORMATEX MakePcmFormat(DWORD samplesPerSec, WORD bitsPerSample, WORD channels)
{
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = samplesPerSec;
    f.wBitsPerSample = bitsPerSample;
    // Nothing is checked here: 12 bits still produces a format, which IsPcmSoundFormat then
    // rejects.
    f.nBlockAlign = static_cast<WORD>(channels * (bitsPerSample / 8));
    f.nAvgBytesPerSec = samplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    return f;
}
