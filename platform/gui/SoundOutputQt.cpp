#include "platform/gui/SoundOutputQt.h"

#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>

#include "platform/gui/SoundDevicesQt.h"

namespace {
constexpr int kPollMs = 15;
// A sink that has read everything and whose clock has not moved for this long has played
// everything, even if its clock stops short of the end.
constexpr qint64 kDrainedMs = 500;
} // namespace

qint64 QtSoundOutput::Feeder::bytesAvailable() const
{
    return static_cast<qint64>(m_owner.m_queuedEnd - m_owner.m_fed) + QIODevice::bytesAvailable();
}

qint64 QtSoundOutput::Feeder::readData(char* data, qint64 maxSize)
{
    qint64 done = 0;
    for (const Queued& q : m_owner.m_queue) {
        if (done >= maxSize)
            break;
        if (q.end <= m_owner.m_fed)
            continue;
        const uint64_t offset = m_owner.m_fed - q.start;
        const qint64 n = std::min<qint64>(maxSize - done, static_cast<qint64>(q.end - m_owner.m_fed));
        std::memcpy(data + done, q.buffer->data + offset, static_cast<size_t>(n));
        done += n;
        m_owner.m_fed += static_cast<uint64_t>(n);
    }
    return done;
}

QtSoundOutput::QtSoundOutput()
{
    m_timer.setInterval(kPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    NoteSoundDeviceMade(this);
}

QtSoundOutput::~QtSoundOutput()
{
    Close();
    NoteSoundDeviceGone(this);
}

bool QtSoundOutput::IsFormatSupported(const WAVEFORMATEX& format)
{
    if (!IsPlayablePcmFormat(format))
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    return !device.isNull() && device.isFormatSupported(ToQtAudioFormat(format));
}

bool QtSoundOutput::Open(const WAVEFORMATEX& format, SoundOutputClient* client)
{
    if (IsOpen() || !client || !IsFormatSupported(format))
        return false;
    m_device = QMediaDevices::defaultAudioOutput();
    m_qtFormat = ToQtAudioFormat(format);
    m_format = format;
    m_client = client;
    m_paused = false;
    return true;
}

bool QtSoundOutput::StartSink()
{
    m_sink = std::make_unique<QAudioSink>(m_device, m_qtFormat);
    if (!m_feeder.isOpen())
        m_feeder.open(QIODevice::ReadOnly);
    m_fed = 0;
    m_lastProcessed = -1;
    m_sink->start(&m_feeder);
    if (m_sink->error() != QAudio::NoError && m_sink->error() != QAudio::UnderrunError) {
        m_sink.reset();
        return false;
    }
    m_sinkClock.start();
    m_pausedMs = 0;
    if (m_paused) {
        m_sink->suspend();
        m_pauseClock.start();
    }
    m_timer.start();
    return true;
}

void QtSoundOutput::StopSink()
{
    m_timer.stop();
    if (!m_sink)
        return;
    m_sink->stop();
    // Qt's sink runs the event queue while it is destroyed. A stop made while an input event
    // is handled (the focus leaving what played, taken by a button being pressed) would run
    // the rest of that input first, and the press would lose its release: the sink goes once
    // the event is done.
    m_retired.push_back(std::move(m_sink));
    QTimer::singleShot(0, &m_timer, [this] {
        auto retired = std::move(m_retired);
        m_retired.clear();
    });
}

bool QtSoundOutput::Write(SoundBuffer* buffer)
{
    // A part frame would reach the sound server as an invalid write, after which Qt 6.4
    // leaves its connection locked.
    if (!IsOpen() || !buffer || buffer->size % m_format.nBlockAlign != 0)
        return false;
    m_queue.push_back({buffer, m_queuedEnd, m_queuedEnd + buffer->size});
    m_queuedEnd += buffer->size;
    if (!m_sink && !StartSink()) {
        m_queue.pop_back();
        m_queuedEnd -= buffer->size;
        return false;
    }
    // A sink that ran dry waits for the source to say there is more.
    emit m_feeder.readyRead();
    return true;
}

void QtSoundOutput::Pause()
{
    if (!m_paused)
        m_pauseClock.start();
    m_paused = true;
    if (m_sink)
        m_sink->suspend();
}

void QtSoundOutput::Restart()
{
    if (m_paused && m_pauseClock.isValid())
        m_pausedMs += m_pauseClock.elapsed();
    m_paused = false;
    m_sinceProgress.start();
    if (m_sink)
        m_sink->resume();
}

void QtSoundOutput::Reset()
{
    ++m_session;
    StopSink();
    m_paused = false;
    m_queuedEnd = 0;
    m_fed = 0;
    std::deque<Queued> back;
    back.swap(m_queue);
    SoundOutputClient* client = m_client;
    for (const Queued& q : back)
        client->OnOutputDone(q.buffer);
}

void QtSoundOutput::Close()
{
    if (!IsOpen())
        return;
    Reset();
    m_client = nullptr;
}

qint64 QtSoundOutput::PlayingMs() const
{
    qint64 paused = m_pausedMs;
    if (m_paused && m_pauseClock.isValid())
        paused += m_pauseClock.elapsed();
    return m_sinkClock.isValid() ? m_sinkClock.elapsed() - paused : 0;
}

uint64_t QtSoundOutput::PlayedBytes()
{
    const qint64 processed = m_sink->processedUSecs();
    if (processed != m_lastProcessed || m_paused) {
        m_lastProcessed = processed;
        m_sinceProgress.start();
    }
    const uint64_t frames = (static_cast<uint64_t>(std::max<qint64>(processed, 0)) * m_format.nSamplesPerSec + 500000) / 1000000;
    uint64_t played = std::min<uint64_t>(frames * m_format.nBlockAlign, m_fed);
    // The sink's clock may stand still for a while at the start, so it only counts as drained
    // once the wall clock has also had time to play everything.
    const qint64 fedMs = static_cast<qint64>(m_fed * 1000 / m_format.nAvgBytesPerSec);
    const bool drained = m_fed == m_queuedEnd && m_sink->state() == QAudio::IdleState &&
                         m_sinceProgress.isValid() && m_sinceProgress.elapsed() >= kDrainedMs &&
                         PlayingMs() >= fedMs;
    if (drained)
        played = m_fed;
    return played;
}

void QtSoundOutput::Poll()
{
    if (!m_sink || m_queue.empty())
        return;
    const QAudio::Error error = m_sink->error();
    // A device that went away plays nothing more: everything counts as played.
    const bool lost = error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError;
    const uint64_t played = lost ? m_queuedEnd : PlayedBytes();
    const unsigned session = m_session;
    while (!m_queue.empty() && m_queue.front().end <= played) {
        SoundBuffer* done = m_queue.front().buffer;
        m_queue.pop_front();
        m_client->OnOutputDone(done);
        if (session != m_session || !IsOpen())
            return;
    }
}
