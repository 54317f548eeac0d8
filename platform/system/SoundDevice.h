// The sound card as the sound objects see it: an output device that plays queued buffers and
// an input device that fills queued buffers, both in one PCM format. The window framework
// installs the real devices; tests install FakeSoundDevice's.
//
// Buffers belong to the caller and stay untouched by it until the device gives them back
// through its client. A device gives buffers back in the order they were queued, only on the
// thread that owns it (the user-interface thread), never from inside Write or AddBuffer, and
// always before Reset returns: Reset is how a caller stops synchronously.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/system/WinTypes.h"

// One queued buffer (the platform's wave header).
struct SoundBuffer {
    uint8_t* data = nullptr;
    uint32_t size = 0;     // bytes in `data`
    uint32_t recorded = 0; // input: bytes the device filled, at most `size`
    void* user = nullptr;  // the caller's value, untouched by the device
};

class SoundOutputClient {
public:
    virtual ~SoundOutputClient() = default;
    // The buffer has been played, or dropped by Reset or Close.
    virtual void OnOutputDone(SoundBuffer* buffer) = 0;
};

class SoundInputClient {
public:
    virtual ~SoundInputClient() = default;
    // The buffer is full, or was given back by Reset or Close with what it holds (possibly 0).
    virtual void OnInputData(SoundBuffer* buffer) = 0;
};

class SoundOutputDevice {
public:
    virtual ~SoundOutputDevice() = default;
    virtual bool IsFormatSupported(const WAVEFORMATEX& format) = 0;
    // False when the device is already open or refuses the format.
    virtual bool Open(const WAVEFORMATEX& format, SoundOutputClient* client) = 0;
    virtual bool IsOpen() const = 0;
    // Queues a buffer of whole frames behind the ones already queued; playing starts unless
    // paused.
    virtual bool Write(SoundBuffer* buffer) = 0;
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    // Stops at once, gives back every queued buffer and ends a pause.
    virtual void Reset() = 0;
    // Resets, then releases the device.
    virtual void Close() = 0;
};

class SoundInputDevice {
public:
    virtual ~SoundInputDevice() = default;
    virtual bool Open(const WAVEFORMATEX& format, SoundInputClient* client) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool AddBuffer(SoundBuffer* buffer) = 0;
    // Starts filling the queued buffers in order.
    virtual bool Start() = 0;
    // Stops recording and gives back every queued buffer: the one being filled with what it
    // holds, the others empty.
    virtual void Reset() = 0;
    virtual void Close() = 0;
};

class SoundDeviceFactory {
public:
    virtual ~SoundDeviceFactory() = default;
    // Null when the system has no such device.
    virtual std::unique_ptr<SoundOutputDevice> CreateOutput() = 0;
    virtual std::unique_ptr<SoundInputDevice> CreateInput() = 0;
};

// The formats a sound may hold: PCM, 8, 16, 24 or 32 bits, one or two channels, a rate above 0,
// block alignment and byte rate that agree with them.
bool IsPcmSoundFormat(const WAVEFORMATEX& format);

// The sample rates the devices take. Below 50 Hz a 20 ms period of the sound server's clients
// holds no whole sample; above 384 kHz the server refuses.
constexpr DWORD kMinDeviceRate = 50;
constexpr DWORD kMaxDeviceRate = 384000;

// The formats the system plays and records: a sound format at a device rate.
bool IsPlayablePcmFormat(const WAVEFORMATEX& format);

// A PCM format with block alignment and byte rate computed (not checked: see above).
WAVEFORMATEX MakePcmFormat(DWORD samplesPerSec, WORD bitsPerSample, WORD channels);

// The process-wide factory; the caller keeps it alive while it is installed. Null uninstalls.
void SetSoundDeviceFactory(SoundDeviceFactory* factory);
SoundDeviceFactory* GetSoundDeviceFactory();
