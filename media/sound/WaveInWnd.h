// The recorder: fills a sound block by block from the input device until it is reset. Each
// full buffer becomes a CWaveBlock of the sound and is replaced by a fresh one; the empty
// buffer that a reset gives back ends the recording. Stand-in for the platform's hidden
// recorder window.
#pragma once

#include <memory>

#include "platform/system/SoundDevice.h"

class CWave;

class CWaveInWnd : public SoundInputClient {
public:
    static constexpr uint32_t kBufferSize = 4096;

    // Devices come from `factory`, or from the process-wide one when it is null.
    explicit CWaveInWnd(SoundDeviceFactory* factory = nullptr);
    ~CWaveInWnd() override;
    CWaveInWnd(const CWaveInWnd&) = delete;
    CWaveInWnd& operator=(const CWaveInWnd&) = delete;

    // Opens the device in the sound's format and starts recording into it. FALSE when the
    // recorder is busy or the device cannot be opened or started.
    BOOL Start(CWave* wave);
    // Stops recording: what was recorded is appended and the recording-stopped notice given
    // before this returns.
    void Reset();
    void Close();

    bool IsRecording() const { return m_wave != nullptr; }

private:
    struct Buffer;
    void OnInputData(SoundBuffer* buffer) override;
    bool Queue();
    void Finish();

    SoundDeviceFactory* m_factory;
    std::unique_ptr<SoundInputDevice> m_device;
    CWave* m_wave = nullptr;
    int m_queued = 0;
    bool m_stopping = false;
};
