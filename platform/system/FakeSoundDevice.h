// Sound devices on a virtual clock, for deterministic tests of everything that plays or
// records: nothing happens until the test advances the clock. Output consumes queued buffers at
// the format's byte rate and keeps what it played; input fills queued buffers at that rate
// with a known byte sequence (0, 1, 2, ... wrapping at 256). Faults can be switched on.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/system/SoundDevice.h"

struct FakeSoundState;

class FakeSoundOutput : public SoundOutputDevice {
public:
    explicit FakeSoundOutput(std::shared_ptr<FakeSoundState> state);
    ~FakeSoundOutput() override;

    bool IsFormatSupported(const WAVEFORMATEX& format) override;
    bool Open(const WAVEFORMATEX& format, SoundOutputClient* client) override;
    bool IsOpen() const override { return m_client != nullptr; }
    bool Write(SoundBuffer* buffer) override;
    void Pause() override { m_paused = true; }
    void Restart() override { m_paused = false; }
    void Reset() override;
    void Close() override;

    void Advance(uint32_t ms);
    bool IsPaused() const { return m_paused; }
    size_t QueuedCount() const { return m_queue.size(); }
    const WAVEFORMATEX& Format() const { return m_format; }
    // Every byte played since the device was created, in order.
    const std::vector<uint8_t>& Played() const { return m_played; }
    int OpenCount() const { return m_openCount; }

private:
    std::shared_ptr<FakeSoundState> m_state;
    SoundOutputClient* m_client = nullptr;
    WAVEFORMATEX m_format;
    std::deque<SoundBuffer*> m_queue;
    uint32_t m_offset = 0;    // bytes of the front buffer already played
    uint64_t m_remainder = 0; // byte-rate x ms not yet worth a whole byte
    bool m_paused = false;
    std::vector<uint8_t> m_played;
    int m_openCount = 0;
};

class FakeSoundInput : public SoundInputDevice {
public:
    explicit FakeSoundInput(std::shared_ptr<FakeSoundState> state);
    ~FakeSoundInput() override;

    bool Open(const WAVEFORMATEX& format, SoundInputClient* client) override;
    bool IsOpen() const override { return m_client != nullptr; }
    bool AddBuffer(SoundBuffer* buffer) override;
    bool Start() override;
    void Reset() override;
    void Close() override;

    void Advance(uint32_t ms);
    bool IsStarted() const { return m_started; }
    size_t QueuedCount() const { return m_queue.size(); }
    const WAVEFORMATEX& Format() const { return m_format; }

private:
    std::shared_ptr<FakeSoundState> m_state;
    SoundInputClient* m_client = nullptr;
    WAVEFORMATEX m_format;
    std::deque<SoundBuffer*> m_queue;
    uint64_t m_remainder = 0;
    uint8_t m_next = 0;
    bool m_started = false;
};

class FakeSoundDeviceFactory : public SoundDeviceFactory {
public:
    FakeSoundDeviceFactory();
    ~FakeSoundDeviceFactory() override;

    std::unique_ptr<SoundOutputDevice> CreateOutput() override;
    std::unique_ptr<SoundInputDevice> CreateInput() override;

    // Moves the virtual clock of every device made here that still exists.
    void Advance(uint32_t ms);
    // The most recently made devices (null when none exists any more).
    FakeSoundOutput* LastOutput() const;
    FakeSoundInput* LastInput() const;

    // Faults: no device at all, Open refused, Write or AddBuffer refused, Start refused.
    void SetNoDevices(bool on);
    void SetFailOpen(bool on);
    void SetFailQueue(bool on);
    void SetFailStart(bool on);

private:
    std::shared_ptr<FakeSoundState> m_state;
};
