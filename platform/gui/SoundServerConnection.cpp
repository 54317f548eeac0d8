#include "platform/gui/SoundServerConnection.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <optional>
#include <thread>

namespace {

struct Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
};

Connection& Conn()
{
    // Never destroyed: the loop's thread must not meet a destroyed connection at exit.
    static Connection* connection = new Connection;
    return *connection;
}

void DropContext(Connection& c)
{
    if (!c.context)
        return;
    pa_context_disconnect(c.context);
    pa_context_unref(c.context);
    c.context = nullptr;
}

// A stream ended while the server was still making it: the library cannot disconnect it
// before then, and the server would keep it for as long as the connection lasts, up to its
// limit of streams, after which nothing plays. It is disconnected once made and let go once
// it has ended or failed, on the connection's thread, so that no one waits for the server.
void OnEndedStreamState(pa_stream* stream, void*)
{
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        pa_stream_disconnect(stream);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        break;
    default:
        break;
    }
}

// How long the user-interface thread has waited for the server in this turn of its event loop;
// null on other threads.
std::chrono::steady_clock::duration* ThisTurn()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    struct Turn {
        QPointer<QCoreApplication> app; // a turn of an application that has gone has ended
        std::chrono::steady_clock::duration waited{};
    };
    static std::optional<Turn> turn;
    if (!turn || turn->app != app) {
        turn = Turn{app, {}};
        // Posted events run once the thread is back in an event loop: the turn ends there.
        QMetaObject::invokeMethod(app, [] { turn.reset(); }, Qt::QueuedConnection);
    }
    return &turn->waited;
}

} // namespace

SoundServerLock::SoundServerLock(pa_threaded_mainloop* loop) : m_loop(loop)
{
    pa_threaded_mainloop_lock(m_loop);
}

SoundServerLock::~SoundServerLock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

pa_threaded_mainloop* SoundServerLoop()
{
    Connection& c = Conn();
    if (!c.loop) {
        c.loop = pa_threaded_mainloop_new();
        if (c.loop && pa_threaded_mainloop_start(c.loop) < 0) {
            pa_threaded_mainloop_free(c.loop);
            c.loop = nullptr;
        }
    }
    return c.loop;
}

pa_threaded_mainloop* CurrentSoundServerLoop()
{
    return Conn().loop;
}

SoundServerDeadline SoundServerTurnDeadline()
{
    std::chrono::steady_clock::duration waited{};
    if (const auto* turn = ThisTurn())
        waited = std::min<std::chrono::steady_clock::duration>(*turn, kSoundServerConnectTimeout);
    return std::chrono::steady_clock::now() + kSoundServerConnectTimeout - waited;
}

pa_context* ReadySoundServerContext(pa_threaded_mainloop* loop)
{
    return ReadySoundServerContext(loop, SoundServerTurnDeadline());
}

pa_context* ReadySoundServerContext(pa_threaded_mainloop* loop, SoundServerDeadline deadline)
{
    Connection& c = Conn();
    if (c.context && !PA_CONTEXT_IS_GOOD(pa_context_get_state(c.context)))
        DropContext(c);
    if (!c.context) {
        const QByteArray name = QCoreApplication::applicationName().toUtf8();
        c.context = pa_context_new(pa_threaded_mainloop_get_api(loop), name.isEmpty() ? "Velostra" : name.constData());
        if (!c.context)
            return nullptr;
        if (pa_context_connect(c.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            DropContext(c);
            return nullptr;
        }
    }
    pa_context* context = c.context;
    WaitForSoundServer(loop, deadline, [context] {
        const pa_context_state_t state = pa_context_get_state(context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (pa_context_get_state(context) == PA_CONTEXT_READY)
        return context;
    DropContext(c);
    return nullptr;
}

bool WaitForSoundServer(pa_threaded_mainloop* loop, SoundServerDeadline deadline, const std::function<bool()>& done)
{
    const auto start = std::chrono::steady_clock::now();
    bool answered = true;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            answered = false;
            break;
        }
        pa_threaded_mainloop_unlock(loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pa_threaded_mainloop_lock(loop);
    }
    if (auto* waited = ThisTurn())
        *waited += std::chrono::steady_clock::now() - start;
    return answered;
}

void DropSoundServerContext()
{
    DropContext(Conn());
}

bool SoundServerStream::Make(const char* name, const pa_sample_spec& spec, const std::function<int(pa_stream*)>& connect)
{
    End();
    pa_threaded_mainloop* loop = SoundServerLoop();
    if (!loop)
        return false;
    SoundServerLock lock(loop);
    pa_context* context = ReadySoundServerContext(loop);
    if (!context)
        return false;
    pa_stream* stream = pa_stream_new(context, name, &spec, nullptr);
    if (!stream)
        return false;
    if (connect(stream) < 0) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        return false;
    }
    m_stream = stream;
    m_deadline = std::chrono::steady_clock::now() + kSoundServerConnectTimeout;
    return true;
}

bool SoundServerStream::WaitUntilMade()
{
    if (!m_stream)
        return false;
    pa_threaded_mainloop* loop = CurrentSoundServerLoop();
    bool ready = false;
    {
        SoundServerLock lock(loop);
        pa_stream* stream = m_stream;
        WaitForSoundServer(loop, std::min(m_deadline, SoundServerTurnDeadline()), [stream] {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            return state != PA_STREAM_CREATING && state != PA_STREAM_UNCONNECTED;
        });
        if (pa_stream_get_state(m_stream) == PA_STREAM_CREATING)
            DropSoundServerContext(); // the window thread waits no longer than its bound
        ready = pa_stream_get_state(m_stream) == PA_STREAM_READY;
    }
    if (!ready)
        End();
    return ready;
}

SoundServerStream::State SoundServerStream::Check()
{
    if (!m_stream)
        return State::Lost;
    switch (pa_stream_get_state(m_stream)) {
    case PA_STREAM_READY:
        return State::Ready;
    case PA_STREAM_UNCONNECTED:
    case PA_STREAM_CREATING:
        if (std::chrono::steady_clock::now() < m_deadline)
            return State::Making;
        // Were the stream kept, it would be made after all once the server moves again; with
        // the connection it goes from the server, and the next device connects anew.
        DropSoundServerContext();
        return State::Lost;
    default:
        return State::Lost;
    }
}

void SoundServerStream::End()
{
    if (!m_stream)
        return;
    pa_stream* stream = m_stream;
    m_stream = nullptr;
    pa_threaded_mainloop* loop = CurrentSoundServerLoop();
    // The connection was ended under a live stream (the shutdown closes every device first):
    // without its loop the stream is let go.
    if (!loop)
        return;
    // Nothing of the stream reaches its device once the lock is let go.
    SoundServerLock lock(loop);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    // A stream still being made keeps this reference until it has been ended.
    pa_stream_set_state_callback(stream, state == PA_STREAM_CREATING ? OnEndedStreamState : nullptr, nullptr);
    if (state == PA_STREAM_READY)
        pa_stream_disconnect(stream);
    if (state != PA_STREAM_CREATING)
        pa_stream_unref(stream);
}

pa_sample_spec ToSoundServerSampleSpec(const WAVEFORMATEX& format)
{
    pa_sample_spec spec;
    switch (format.wBitsPerSample) {
    case 8: spec.format = PA_SAMPLE_U8; break;
    case 16: spec.format = PA_SAMPLE_S16LE; break;
    case 24: spec.format = PA_SAMPLE_S24LE; break;
    default: spec.format = PA_SAMPLE_S32LE; break;
    }
    spec.rate = format.nSamplesPerSec;
    spec.channels = static_cast<uint8_t>(format.nChannels);
    return spec;
}

void ShutdownSoundServerConnection()
{
    Connection& c = Conn();
    if (!c.loop)
        return;
    {
        SoundServerLock lock(c.loop);
        DropContext(c);
    }
    pa_threaded_mainloop_stop(c.loop);
    pa_threaded_mainloop_free(c.loop);
    c.loop = nullptr;
}
