// The player: one output device shared by the sounds played through it. It opens the device
// for the first sound, queues every block of a sound as one buffer, and closes the device once
// no buffer is left. Stand-in for the platform's hidden "Wave Wnd" player window; there is no
// window, the device reports on the user-interface thread instead.
#pragma once

#include <memory>

#include "platform/system/SoundDevice.h"

class CWave;

class CWaveOutWnd : public SoundOutputClient {
public:
    // Devices come from `factory`, or from the process-wide one when it is null.
    explicit CWaveOutWnd(SoundDeviceFactory* factory = nullptr);
    ~CWaveOutWnd() override;
    CWaveOutWnd(const CWaveOutWnd&) = delete;
    CWaveOutWnd& operator=(const CWaveOutWnd&) = delete;

    // The process-wide player, made on first use and kept for the whole run.
    static CWaveOutWnd* GetShared();

    // Opens the device in `format`; TRUE when it is already open in that format.
    BOOL Open(const WAVEFORMATEX& format);
    // Queues every block of the sound. The device is opened in the sound's format when it is
    // closed; when it is open in another format, the sounds playing on it are stopped first.
    BOOL PlayWave(CWave* wave);
    void Pause();
    void Restart();
    // Stops at once; every sound playing here gets its buffers back before this returns.
    void Reset();
    void Close();
    BOOL IsFormatSupported(const WAVEFORMATEX& format);

    bool IsOpen() const { return m_device && m_device->IsOpen(); }
    // Buffers written and not yet given back.
    int GetOutstanding() const { return m_count; }

private:
    void OnOutputDone(SoundBuffer* buffer) override;
    bool EnsureDevice();

    SoundDeviceFactory* m_factory;
    std::unique_ptr<SoundOutputDevice> m_device;
    WAVEFORMATEX m_format;
    int m_count = 0;
};
