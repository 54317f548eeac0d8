// The input device on the sound server itself (libpulse): a record stream from the default
// source on the connection the output uses too, made and ended as the output's stream is
// (SoundServerStream). Opening waits for the server no longer than the connect bound, shared
// with all else the same press asks; a server that stalls, goes away or never answers fails
// the Open, and the next Open connects anew. A stream the server ends while
// recording gives back what it recorded, as a reset does.
//
// What the stream has received is moved into the queued buffers on the user-interface thread
// (polled), under the connection's lock; nothing of this object runs on the connection's
// thread. What finds no queued buffer stays in the stream until one is queued, however long
// the pieces the server hands over.
#pragma once

#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/gui/SoundServerConnection.h"
#include "platform/system/SoundDevice.h"

class PulseSoundInput final : public SoundInputDevice {
public:
    PulseSoundInput();
    ~PulseSoundInput() override;

    // Fails when the format is not one the devices take (IsPlayablePcmFormat) or the server
    // does not give a record stream within the connect bound.
    bool Open(const WAVEFORMATEX& format, SoundInputClient* client) override;
    bool IsOpen() const override { return m_client != nullptr; }
    bool AddBuffer(SoundBuffer* buffer) override;
    bool Start() override;
    void Reset() override;
    void Close() override;

private:
    bool MakeStream();
    void EndStream();
    // Moves what the stream holds into `buffer`; true once it is full.
    bool TakeFromStream(SoundBuffer& buffer);
    // Fills the queued buffers from the stream and gives back the full ones; false when the
    // client reset or closed the device meanwhile.
    bool FillBuffers();
    // The server has ended the stream.
    bool IsStreamLost();
    void Poll();

    WAVEFORMATEX m_format{};
    SoundInputClient* m_client = nullptr;
    SoundServerStream m_stream;
    bool m_started = false;
    std::deque<SoundBuffer*> m_queue;
    size_t m_takenOfPiece = 0; // bytes of the stream's current piece already in a buffer
    QTimer m_timer;
    unsigned m_session = 0;
};
