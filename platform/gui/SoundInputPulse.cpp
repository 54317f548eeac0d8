#include "platform/gui/SoundInputPulse.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

#include "platform/gui/SoundServerConnection.h"
#include "platform/gui/SoundServerDevices.h"

namespace {

constexpr int kPollMs = 20;
// The server hands the recording over in pieces of this length: short enough that a stop
// finds little on its way, long enough not to wake the connection's thread for every frame.
// Sources with a long latency of their own hand over far longer pieces whatever is asked.
constexpr pa_usec_t kFragmentUs = 40000;

} // namespace

PulseSoundInput::PulseSoundInput()
{
    m_timer.setInterval(kPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    NoteSoundDeviceMade(this);
}

PulseSoundInput::~PulseSoundInput()
{
    Close();
    NoteSoundDeviceGone(this);
}

bool PulseSoundInput::Open(const WAVEFORMATEX& format, SoundInputClient* client)
{
    if (IsOpen() || !client || !IsPlayablePcmFormat(format))
        return false;
    m_format = format;
    if (!MakeStream())
        return false;
    m_client = client;
    return true;
}

bool PulseSoundInput::MakeStream()
{
    if (m_stream)
        return true;
    const pa_sample_spec spec = ToSoundServerSampleSpec(m_format);
    const bool asked = m_stream.Make("recording", spec, [&spec](pa_stream* stream) {
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(-1);
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentUs, &spec));
        // Corked until Start: nothing is recorded before the client has its buffers queued.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        return pa_stream_connect_record(stream, nullptr, &attr, flags);
    });
    // The user waits for the stream, within the bound the same press shares with connecting
    // and with the device list.
    return asked && m_stream.WaitUntilMade();
}

void PulseSoundInput::EndStream()
{
    m_started = false;
    m_takenOfPiece = 0;
    m_stream.End();
}

bool PulseSoundInput::AddBuffer(SoundBuffer* buffer)
{
    if (!IsOpen() || !buffer)
        return false;
    buffer->recorded = 0;
    m_queue.push_back(buffer);
    return true;
}

bool PulseSoundInput::Start()
{
    if (!IsOpen() || m_started)
        return false;
    if (!MakeStream())
        return false;
    {
        SoundServerLock lock(CurrentSoundServerLoop());
        if (pa_stream_get_state(m_stream.Get()) == PA_STREAM_READY) {
            if (pa_operation* op = pa_stream_cork(m_stream.Get(), 0, nullptr, nullptr)) {
                pa_operation_unref(op);
                m_started = true;
            }
        }
    }
    if (!m_started) {
        EndStream();
        return false;
    }
    m_timer.start();
    return true;
}

bool PulseSoundInput::TakeFromStream(SoundBuffer& buffer)
{
    if (!m_stream)
        return false;
    SoundServerLock lock(CurrentSoundServerLoop());
    while (buffer.recorded < buffer.size) {
        const void* data = nullptr;
        size_t n = 0;
        // Until it is dropped, the stream hands over the same piece again.
        if (pa_stream_peek(m_stream.Get(), &data, &n) < 0 || n == 0)
            break;
        // A hole (no data) is a gap the server left: there is nothing to keep of it.
        if (data) {
            const size_t from = std::min(m_takenOfPiece, n);
            const size_t k = std::min<size_t>(n - from, buffer.size - buffer.recorded);
            std::memcpy(buffer.data + buffer.recorded, static_cast<const uint8_t*>(data) + from, k);
            buffer.recorded += static_cast<uint32_t>(k);
            m_takenOfPiece = from + k;
            if (m_takenOfPiece < n)
                break; // the buffer is full; the rest of the piece waits for the next one
        }
        pa_stream_drop(m_stream.Get());
        m_takenOfPiece = 0;
    }
    return buffer.recorded == buffer.size;
}

bool PulseSoundInput::IsStreamLost()
{
    if (!m_stream)
        return false;
    SoundServerLock lock(CurrentSoundServerLoop());
    return m_stream.Check() == SoundServerStream::State::Lost;
}

bool PulseSoundInput::FillBuffers()
{
    const unsigned session = m_session;
    while (!m_queue.empty() && TakeFromStream(*m_queue.front())) {
        SoundBuffer* full = m_queue.front();
        m_queue.pop_front();
        // The client may reset, close or queue more from here.
        m_client->OnInputData(full);
        if (session != m_session || !IsOpen())
            return false;
    }
    return true;
}

void PulseSoundInput::Poll()
{
    if (!m_started) {
        m_timer.stop();
        return;
    }
    if (!FillBuffers())
        return;
    // The server ended the stream: what it recorded is handed back, and recording ends.
    if (IsStreamLost())
        Reset();
}

void PulseSoundInput::Reset()
{
    // What the stream holds already belongs to the recording, as far as the buffers reach.
    if (!FillBuffers())
        return;
    ++m_session;
    m_timer.stop();
    EndStream();
    std::deque<SoundBuffer*> back;
    back.swap(m_queue);
    SoundInputClient* client = m_client;
    for (SoundBuffer* b : back)
        client->OnInputData(b);
}

void PulseSoundInput::Close()
{
    if (!IsOpen())
        return;
    Reset();
    m_client = nullptr;
}
