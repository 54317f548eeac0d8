#include "platform/gui/SoundServerConnection.h"

#include <pulse/pulseaudio.h>

#include <QByteArray>
#include <QCoreApplication>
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

pa_context* ReadySoundServerContext(pa_threaded_mainloop* loop)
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
    // The loop's thread moves the connection on, so the lock is let go while waiting.
    const auto deadline = std::chrono::steady_clock::now() + kSoundServerConnectTimeout;
    pa_context_state_t state = pa_context_get_state(c.context);
    while (state != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state) && std::chrono::steady_clock::now() < deadline) {
        pa_threaded_mainloop_unlock(loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pa_threaded_mainloop_lock(loop);
        state = pa_context_get_state(c.context);
    }
    if (state == PA_CONTEXT_READY)
        return c.context;
    DropContext(c);
    return nullptr;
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
