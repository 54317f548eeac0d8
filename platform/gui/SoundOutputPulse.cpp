#include "platform/gui/SoundOutputPulse.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

#include "platform/gui/SoundServerConnection.h"
#include "platform/gui/SoundServerDevices.h"

namespace {

constexpr int kPollMs = 15;
// The server is asked to take this much ahead of the sink: a short sound goes over at once
// (sinks that read in large blocks ask for more only after a whole block).
constexpr pa_usec_t kTargetLatencyUs = 2000000;
// A sink may report the end of a drain only after its whole latency (the test server's null
// sink: two seconds); a clock that has stood still this long after everything was written, and
// the time it takes to play, has played it all.
constexpr qint64 kStalledMs = 300;

void OnDrained(pa_stream*, int success, void* user)
{
    auto& st = *static_cast<PulseSoundOutput::StreamState*>(user);
    if (st.drains.empty())
        return;
    const PulseSoundOutput::Drain drain = st.drains.front();
    st.drains.pop_front();
    if (success)
        st.drained = std::max(st.drained, drain.upTo);
    pa_operation_unref(drain.operation);
}

// Hands the server up to `room` bytes of what is queued, in whole frames. With the loop locked.
void Feed(pa_stream* stream, PulseSoundOutput::StreamState& st, size_t room)
{
    bool wrote = false;
    for (const auto& q : st.queue) {
        if (st.written >= st.queuedEnd || room < st.frameBytes)
            break;
        if (q.end <= st.written)
            continue;
        size_t n = static_cast<size_t>(std::min<uint64_t>(q.end - st.written, room));
        n -= n % st.frameBytes;
        // Without a free function the server's library copies the bytes: the caller's buffer
        // is not looked at once this returns.
        if (n == 0 || pa_stream_write(stream, q.buffer->data + (st.written - q.start), n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            break;
        st.written += n;
        room -= n;
        wrote = true;
    }
    if (wrote && st.written == st.queuedEnd) {
        // Draining also starts a stream whose whole sound is shorter than the server's
        // pre-buffer, and tells when the last of it has been played.
        if (pa_operation* op = pa_stream_drain(stream, OnDrained, &st))
            st.drains.push_back({op, st.written});
    }
}

void OnWritable(pa_stream* stream, size_t room, void* user)
{
    Feed(stream, *static_cast<PulseSoundOutput::StreamState*>(user), room);
}

void Cork(pa_stream* stream, bool corked)
{
    if (pa_operation* op = pa_stream_cork(stream, corked ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(op);
}

void OnStateChanged(pa_stream* stream, void* user)
{
    // A pause or a restart asked for while the stream was still being made.
    if (pa_stream_get_state(stream) != PA_STREAM_READY)
        return;
    const bool corked = static_cast<PulseSoundOutput::StreamState*>(user)->corked;
    if ((pa_stream_is_corked(stream) > 0) != corked)
        Cork(stream, corked);
}

} // namespace

PulseSoundOutput::PulseSoundOutput()
{
    m_timer.setInterval(kPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    NoteSoundDeviceMade(this);
}

PulseSoundOutput::~PulseSoundOutput()
{
    Close();
    NoteSoundDeviceGone(this);
}

bool PulseSoundOutput::IsFormatSupported(const WAVEFORMATEX& format)
{
    return IsPlayablePcmFormat(format);
}

bool PulseSoundOutput::Open(const WAVEFORMATEX& format, SoundOutputClient* client)
{
    if (IsOpen() || !client || !IsFormatSupported(format))
        return false;
    m_format = format;
    m_paused = false;
    if (!EnsureStream())
        return false;
    m_client = client;
    return true;
}

bool PulseSoundOutput::EnsureStream()
{
    if (m_stream)
        return true;
    const pa_sample_spec spec = ToSoundServerSampleSpec(m_format);
    m_state.frameBytes = pa_frame_size(&spec);
    m_state.corked = m_paused;
    m_sinceRun.start();
    m_ranMs = 0;
    m_sinceProgress.start();
    m_lastClock = 0;
    // Not waited for: a play asked for while the server stalls fails once the stream is
    // overdue (Poll), not by holding the window.
    return m_stream.Make("sound", spec, [this, &spec](pa_stream* stream) {
        pa_stream_set_write_callback(stream, OnWritable, &m_state);
        pa_stream_set_state_callback(stream, OnStateChanged, &m_state);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatencyUs, &spec));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int flags = PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE;
        if (m_paused)
            flags |= PA_STREAM_START_CORKED;
        return pa_stream_connect_playback(stream, nullptr, &attr, static_cast<pa_stream_flags_t>(flags), nullptr, nullptr);
    });
}

void PulseSoundOutput::EndStream()
{
    if (!m_stream)
        return;
    // Without its loop (the connection was ended under a live stream; the shutdown closes every
    // output first, so not there) the stream and its drains are let go.
    if (pa_threaded_mainloop* loop = CurrentSoundServerLoop()) {
        // Cancelled under the lock the stream ends under: no drain comes after.
        SoundServerLock lock(loop);
        for (const Drain& d : m_state.drains) {
            pa_operation_cancel(d.operation);
            pa_operation_unref(d.operation);
        }
        m_stream.End();
    }
    m_state.drains.clear();
    m_stream.End();
}

bool PulseSoundOutput::Write(SoundBuffer* buffer)
{
    // A part frame cannot be played, and the server would refuse the whole write.
    if (!IsOpen() || !buffer || buffer->size % m_format.nBlockAlign != 0 || !EnsureStream())
        return false;
    {
        SoundServerLock lock(CurrentSoundServerLoop());
        m_state.queue.push_back({buffer, m_state.queuedEnd, m_state.queuedEnd + buffer->size});
        m_state.queuedEnd += buffer->size;
        // A stream that ran dry has asked for more already and will not ask again.
        if (pa_stream_get_state(m_stream.Get()) == PA_STREAM_READY) {
            const size_t room = pa_stream_writable_size(m_stream.Get());
            if (room != static_cast<size_t>(-1))
                Feed(m_stream.Get(), m_state, room);
        }
    }
    if (!m_timer.isActive())
        m_timer.start();
    return true;
}

void PulseSoundOutput::Pause()
{
    SetPaused(true);
}

void PulseSoundOutput::Restart()
{
    SetPaused(false);
}

void PulseSoundOutput::SetPaused(bool paused)
{
    // Time spent paused is not playing time (a stream made paused starts its count at 0).
    if (m_stream && paused != m_paused) {
        if (paused)
            m_ranMs += m_sinceRun.elapsed();
        else
            m_sinceRun.start();
    }
    m_paused = paused;
    m_sinceProgress.start();
    if (!m_stream)
        return;
    SoundServerLock lock(CurrentSoundServerLoop());
    m_state.corked = paused;
    if (pa_stream_get_state(m_stream.Get()) == PA_STREAM_READY)
        Cork(m_stream.Get(), paused);
}

void PulseSoundOutput::Reset()
{
    m_timer.stop();
    EndStream();
    m_paused = false;
    ++m_resets;
    // Buffers queued from a report below belong to the next stream.
    for (const Queued& q : m_state.queue)
        m_returning.push_back(q.buffer);
    m_state = StreamState{};
    SoundOutputClient* client = m_client;
    while (!m_returning.empty()) {
        SoundBuffer* buffer = m_returning.front();
        m_returning.pop_front();
        client->OnOutputDone(buffer);
    }
}

void PulseSoundOutput::Close()
{
    if (!IsOpen())
        return;
    Reset();
    m_client = nullptr;
}

qint64 PulseSoundOutput::PlayingMs() const
{
    return m_ranMs + (m_paused ? 0 : m_sinceRun.elapsed());
}

void PulseSoundOutput::Poll()
{
    if (!m_client || m_state.queue.empty() || !m_stream) {
        m_timer.stop();
        return;
    }
    // A report that runs the event loop while a Reset gives back: those come first.
    if (!m_returning.empty())
        return;
    uint64_t played = 0;
    {
        SoundServerLock lock(CurrentSoundServerLoop());
        played = m_state.queuedEnd;
        // A stream or connection the server ended, or a stream it did not make in time, plays
        // nothing more: everything counts as played, as on a device that went away.
        if (m_stream.Check() != SoundServerStream::State::Lost) {
            pa_usec_t usec = 0;
            uint64_t byClock = 0;
            if (pa_stream_get_time(m_stream.Get(), &usec) == 0)
                byClock = usec * m_format.nSamplesPerSec / 1000000 * m_state.frameBytes;
            played = std::min(std::max(byClock, m_state.drained), m_state.written);
            if (byClock != m_lastClock || m_paused) {
                m_lastClock = byClock;
                m_sinceProgress.start();
            }
            const qint64 writtenMs = static_cast<qint64>(m_state.written * 1000 / m_format.nAvgBytesPerSec);
            if (m_state.written == m_state.queuedEnd && m_sinceProgress.elapsed() >= kStalledMs &&
                PlayingMs() >= writtenMs)
                played = m_state.written;
        }
    }
    // Given back one at a time outside the lock: the client may stop, close or queue more from
    // a report, and what a Reset there gives back must not come again after it.
    const uint64_t resets = m_resets;
    while (m_resets == resets) {
        SoundBuffer* buffer = nullptr;
        {
            SoundServerLock lock(CurrentSoundServerLoop());
            if (m_state.queue.empty() || m_state.queue.front().end > played)
                break;
            buffer = m_state.queue.front().buffer;
            m_state.queue.pop_front();
        }
        m_client->OnOutputDone(buffer);
    }
}
