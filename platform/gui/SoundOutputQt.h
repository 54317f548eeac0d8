// The output device on Qt Multimedia: a QAudioSink on the default output that pulls the
// queued buffers in order. A buffer is given back once the sink reports it played (from its
// processed time), polled on the user-interface thread.
#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QIODevice>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

#include "platform/system/SoundDevice.h"

class QAudioSink;

class QtSoundOutput final : public SoundOutputDevice {
public:
    QtSoundOutput();
    ~QtSoundOutput() override;

    bool IsFormatSupported(const WAVEFORMATEX& format) override;
    bool Open(const WAVEFORMATEX& format, SoundOutputClient* client) override;
    bool IsOpen() const override { return m_client != nullptr; }
    bool Write(SoundBuffer* buffer) override;
    void Pause() override;
    void Restart() override;
    void Reset() override;
    void Close() override;

private:
    // What the sink reads: the queued buffers' bytes from the feed position on.
    class Feeder : public QIODevice {
    public:
        explicit Feeder(QtSoundOutput& owner) : m_owner(owner) {}
        bool isSequential() const override { return true; }
        qint64 bytesAvailable() const override;

    protected:
        qint64 readData(char* data, qint64 maxSize) override;
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        QtSoundOutput& m_owner;
    };

    struct Queued {
        SoundBuffer* buffer;
        uint64_t start; // byte offsets within the sink's session
        uint64_t end;
    };

    bool StartSink();
    void StopSink();
    void Poll();
    uint64_t PlayedBytes();
    // Wall-clock time the sink has been running unpaused.
    qint64 PlayingMs() const;

    QAudioDevice m_device;
    QAudioFormat m_qtFormat;
    WAVEFORMATEX m_format;
    SoundOutputClient* m_client = nullptr;
    Feeder m_feeder{*this};
    std::unique_ptr<QAudioSink> m_sink;
    std::vector<std::unique_ptr<QAudioSink>> m_retired; // stopped, destroyed from the event loop
    QTimer m_timer;
    std::deque<Queued> m_queue;
    uint64_t m_queuedEnd = 0; // bytes queued in this session
    uint64_t m_fed = 0;       // bytes the sink has read
    qint64 m_lastProcessed = -1;
    QElapsedTimer m_sinceProgress;
    QElapsedTimer m_sinkClock;
    QElapsedTimer m_pauseClock;
    qint64 m_pausedMs = 0;
    unsigned m_session = 0;   // grows on every reset, so a poll notices one made in a callback
    bool m_paused = false;
};
