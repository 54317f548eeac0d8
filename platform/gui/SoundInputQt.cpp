#include "platform/gui/SoundInputQt.h"

#include <QAudioSource>
#include <QMediaDevices>

#include "platform/gui/SoundDevicesQt.h"

namespace {
// The source says when it has data; the timer is there for sources that say it late.
constexpr int kPollMs = 50;
} // namespace

QtSoundInput::QtSoundInput()
{
    m_timer.setInterval(kPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] { Poll(); });
    NoteSoundDeviceMade(this);
}

QtSoundInput::~QtSoundInput()
{
    Close();
    NoteSoundDeviceGone(this);
}

bool QtSoundInput::Open(const WAVEFORMATEX& format, SoundInputClient* client)
{
    if (IsOpen() || !client || !IsPlayablePcmFormat(format))
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    const QAudioFormat qtFormat = ToQtAudioFormat(format);
    if (device.isNull() || !device.isFormatSupported(qtFormat))
        return false;
    m_device = device;
    m_qtFormat = qtFormat;
    m_client = client;
    return true;
}

bool QtSoundInput::AddBuffer(SoundBuffer* buffer)
{
    if (!IsOpen() || !buffer)
        return false;
    buffer->recorded = 0;
    m_queue.push_back(buffer);
    return true;
}

bool QtSoundInput::Start()
{
    if (!IsOpen() || m_source)
        return false;
    m_source = std::make_unique<QAudioSource>(m_device, m_qtFormat);
    m_io = m_source->start();
    if (!m_io || m_source->error() == QAudio::OpenError || m_source->error() == QAudio::FatalError) {
        StopSource();
        return false;
    }
    QObject::connect(m_io.data(), &QIODevice::readyRead, &m_context, [this] { Poll(); });
    m_timer.start();
    return true;
}

void QtSoundInput::StopSource()
{
    m_timer.stop();
    if (m_io)
        QObject::disconnect(m_io.data(), nullptr, &m_context, nullptr);
    m_io = nullptr;
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
}

void QtSoundInput::Poll()
{
    if (!m_source)
        return;
    const QAudio::Error error = m_source->error();
    if (error == QAudio::IOError || error == QAudio::FatalError)
        Reset(); // the device went away: what was recorded is handed back, and recording ends
    else
        Drain();
}

void QtSoundInput::Drain()
{
    if (!m_io)
        return;
    const unsigned session = m_session;
    // The source's bytesAvailable() is not to be trusted: read until it gives nothing.
    while (m_io) {
        if (m_queue.empty()) {
            m_io->readAll(); // no buffer to take it: dropped, as a full device drops it
            return;
        }
        SoundBuffer* front = m_queue.front();
        const qint64 n = m_io->read(reinterpret_cast<char*>(front->data) + front->recorded, front->size - front->recorded);
        if (n <= 0)
            return;
        front->recorded += static_cast<uint32_t>(n);
        if (front->recorded < front->size)
            continue;
        m_queue.pop_front();
        m_client->OnInputData(front);
        if (session != m_session || !IsOpen())
            return;
    }
}

void QtSoundInput::Reset()
{
    // What the source holds already belongs to the recording.
    Drain();
    ++m_session;
    StopSource();
    std::deque<SoundBuffer*> back;
    back.swap(m_queue);
    SoundInputClient* client = m_client;
    for (SoundBuffer* b : back)
        client->OnInputData(b);
}

void QtSoundInput::Close()
{
    if (!IsOpen())
        return;
    Reset();
    m_client = nullptr;
}
