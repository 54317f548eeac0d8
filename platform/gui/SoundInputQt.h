// The input device on Qt Multimedia: a QAudioSource on the default input whose bytes are
// copied into the queued buffers in order, on the user-interface thread.
#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <memory>

#include "platform/system/SoundDevice.h"

class QAudioSource;
class QIODevice;

class QtSoundInput final : public SoundInputDevice {
public:
    QtSoundInput();
    ~QtSoundInput() override;

    bool Open(const WAVEFORMATEX& format, SoundInputClient* client) override;
    bool IsOpen() const override { return m_client != nullptr; }
    bool AddBuffer(SoundBuffer* buffer) override;
    bool Start() override;
    void Reset() override;
    void Close() override;

private:
    // Moves what the source has recorded into the queued buffers.
    void Drain();
    // Drain, or a reset when the device went away.
    void Poll();
    void StopSource();

    QAudioDevice m_device;
    QAudioFormat m_qtFormat;
    SoundInputClient* m_client = nullptr;
    std::deque<SoundBuffer*> m_queue;
    std::unique_ptr<QAudioSource> m_source;
    // Owned by m_source, which deletes it by itself when the sound server goes away.
    QPointer<QIODevice> m_io;
    QObject m_context;         // ends the source's connections with this object
    QTimer m_timer;
    unsigned m_session = 0;
};
