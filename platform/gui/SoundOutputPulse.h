// The output device on the sound server itself (libpulse), not on Qt Multimedia's sink: Qt 6.4's
// PulseAudio sink divides by zero below 50 Hz, leaves its server connection locked after a
// failed write (every later start then waits for good on the user-interface thread), and never
// connects again once the server has gone. Here nothing the user-interface thread does waits
// on the server without a bound, a stream or connection the server ends becomes a failed
// device, and the next Open connects anew.
//
// The queued buffers' bytes are copied into the stream as the server asks for them, on the
// connection's own thread under its lock; a buffer is given back on the user-interface thread
// (polled) once the stream's clock has passed its end, the stream has drained, or everything
// is written and the clock has stood still after the time it takes to play (pauses not counted).
// Opening waits for the connection only: a stream the server has not made within the connect
// bound fails the play, its buffers given back as on a device that went away.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <deque>

#include "platform/gui/SoundServerConnection.h"
#include "platform/system/SoundDevice.h"

struct pa_operation;

class PulseSoundOutput final : public SoundOutputDevice {
public:
    PulseSoundOutput();
    ~PulseSoundOutput() override;

    // PCM of 8, 16, 24 or 32 bits, one or two channels, at the rates the devices take
    // (IsPlayablePcmFormat); the server converts it to what its sink plays.
    bool IsFormatSupported(const WAVEFORMATEX& format) override;
    // Fails when the sound server cannot be reached within a short time.
    bool Open(const WAVEFORMATEX& format, SoundOutputClient* client) override;
    bool IsOpen() const override { return m_client != nullptr; }
    bool Write(SoundBuffer* buffer) override;
    void Pause() override;
    void Restart() override;
    void Reset() override;
    void Close() override;

    // What the connection's thread reads; guarded by the connection's lock.
    struct Queued {
        SoundBuffer* buffer;
        uint64_t start; // byte offsets within the stream
        uint64_t end;
    };
    struct Drain {
        pa_operation* operation;
        uint64_t upTo; // the bytes written when it was asked for
    };
    struct StreamState {
        std::deque<Queued> queue;
        std::deque<Drain> drains;
        uint64_t queuedEnd = 0;
        uint64_t written = 0; // bytes handed to the server
        uint64_t drained = 0; // bytes the server has played to the end
        size_t frameBytes = 1;
        bool corked = false;
    };

private:
    bool EnsureStream();
    void EndStream();
    void SetPaused(bool paused);
    void Poll();
    qint64 PlayingMs() const;

    WAVEFORMATEX m_format{};
    SoundOutputClient* m_client = nullptr;
    SoundServerStream m_stream;
    StreamState m_state;
    // Buffers a Reset is giving back, one report at a time: a Reset made from inside a report
    // gives back the rest itself before it returns.
    std::deque<SoundBuffer*> m_returning;
    uint64_t m_resets = 0; // tells a report loop that the queue it looked at has gone
    QTimer m_timer;
    QElapsedTimer m_sinceRun;      // since the stream started or went on after a pause
    qint64 m_ranMs = 0;            // the stream's playing time before that
    QElapsedTimer m_sinceProgress; // the stream clock's last move
    uint64_t m_lastClock = 0;
    bool m_paused = false;
};
