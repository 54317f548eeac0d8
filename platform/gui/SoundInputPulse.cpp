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

bool IsLost(pa_stream* stream)
{
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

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
    pa_threaded_mainloop* loop = SoundServerLoop();
    if (!loop)
        return false;
    // One bound for connecting and for the stream, shared with the device list the same press
    // may have asked for: the user waits for all of it at once.
    const SoundServerDeadline deadline = SoundServerTurnDeadline();
    SoundServerLock lock(loop);
    pa_context* context = ReadySoundServerContext(loop, deadline);
    if (!context)
        return false;
    const pa_sample_spec spec = ToSoundServerSampleSpec(m_format);
    pa_stream* stream = pa_stream_new(context, "recording", &spec, nullptr);
    if (!stream)
        return false;
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentUs, &spec));
    // Corked until Start: nothing is recorded before the client has its buffers queued.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(stream, nullptr, &attr, flags) < 0) {
        pa_stream_unref(stream);
        return false;
    }
    WaitForSoundServer(loop, deadline, [stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; });
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) {
        m_stream = stream;
        return true;
    }
    pa_stream_unref(stream);
    // A stream still being made belongs to a server that does not answer: were it kept, it
    // would be made after all once the server moves again, and stay there with no owner.
    if (state == PA_STREAM_CREATING)
        DropSoundServerContext();
    return false;
}

void PulseSoundInput::EndStream()
{
    m_started = false;
    m_takenOfPiece = 0;
    if (!m_stream)
        return;
    pa_threaded_mainloop* loop = CurrentSoundServerLoop();
    if (!loop) {
        // The connection was ended under a live stream (the shutdown closes every device
        // first): without its loop the stream is let go.
        m_stream = nullptr;
        return;
    }
    SoundServerLock lock(loop);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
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
        if (pa_stream_get_state(m_stream) == PA_STREAM_READY) {
            if (pa_operation* op = pa_stream_cork(m_stream, 0, nullptr, nullptr)) {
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
        if (pa_stream_peek(m_stream, &data, &n) < 0 || n == 0)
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
        pa_stream_drop(m_stream);
        m_takenOfPiece = 0;
    }
    return buffer.recorded == buffer.size;
}

bool PulseSoundInput::IsStreamLost()
{
    if (!m_stream)
        return false;
    SoundServerLock lock(CurrentSoundServerLoop());
    return IsLost(m_stream);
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
