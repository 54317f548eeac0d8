// The one connection to the sound server that every device of the process shares: libpulse's
// threaded loop and one context on it, made on first use. A context the server ended, or one
// that did not become ready in time, is dropped, and the next device that asks connects anew.
// Used on the user-interface thread only; the loop's own thread runs the streams' callbacks.
// Both devices make, bound and end their streams through SoundServerStream.
#pragma once

#include <pulse/sample.h>

#include <chrono>
#include <functional>

#include "platform/system/WinTypes.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// How long the user-interface thread may wait for the server to accept a connection: a server
// that is not there refuses at once, one that hangs must not hang the program.
constexpr std::chrono::milliseconds kSoundServerConnectTimeout{2000};

// The loop, made and started on first use; null when libpulse cannot make one.
pa_threaded_mainloop* SoundServerLoop();
// The loop if one is running, without making one.
pa_threaded_mainloop* CurrentSoundServerLoop();

using SoundServerDeadline = std::chrono::steady_clock::time_point;

// The deadline of a wait that starts now. All that the user-interface thread waits for the
// server before it is back in its event loop shares one connect bound: one press that asks for
// the device list and then for a stream holds the window for one bound, not for one bound
// each. Elsewhere each wait has a bound of its own.
SoundServerDeadline SoundServerTurnDeadline();

// A connected context, connecting anew when there is none or the server ended the last one;
// null when the server does not answer by the deadline (SoundServerTurnDeadline when none is
// given). With the loop locked.
pa_context* ReadySoundServerContext(pa_threaded_mainloop* loop);
pa_context* ReadySoundServerContext(pa_threaded_mainloop* loop, SoundServerDeadline deadline);

// Waits with the loop locked, letting the lock go meanwhile so that the loop's thread can move
// on, until `done` holds or the deadline has passed; what `done` says last. The time waited
// counts against this turn's bound (SoundServerTurnDeadline).
bool WaitForSoundServer(pa_threaded_mainloop* loop, SoundServerDeadline deadline, const std::function<bool()>& done);

// Gives up the context after the server let a request go unanswered past its bound: a server
// that stalls is not waited on again, and the next device connects anew. The streams on the
// context end as on a server that went away. With the loop locked.
void DropSoundServerContext();

// The server's form of a PCM format (IsPlayablePcmFormat).
pa_sample_spec ToSoundServerSampleSpec(const WAVEFORMATEX& format);

// Holds the loop's lock: streams and the context are touched only under it.
class SoundServerLock {
public:
    explicit SoundServerLock(pa_threaded_mainloop* loop);
    ~SoundServerLock();
    SoundServerLock(const SoundServerLock&) = delete;
    SoundServerLock& operator=(const SoundServerLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

// A playback or record stream on the shared connection, on the user-interface thread. Asking
// for it waits only for the connection; the server then has the connect bound to make it, and
// a stream it has not made by then is given up together with the connection, as any request a
// stalled server leaves unanswered. Ending never waits for the server.
class SoundServerStream {
public:
    enum class State { Making, Ready, Lost };

    SoundServerStream() = default;
    ~SoundServerStream() { End(); }
    SoundServerStream(const SoundServerStream&) = delete;
    SoundServerStream& operator=(const SoundServerStream&) = delete;

    // Ends any stream it holds and asks for a new one; `connect` sets the new stream's
    // callbacks and connects it for playing or recording (what pa_stream_connect_* returns).
    // False when there is no connection within this turn's bound or the request is refused.
    // Neither this nor WaitUntilMade is called with the loop locked: they let the lock go
    // while they wait.
    bool Make(const char* name, const pa_sample_spec& spec, const std::function<int(pa_stream*)>& connect);
    // Waits, within this turn's bound, until the server has made the stream; one it has not
    // made by then is given up and ended. True when the stream is ready.
    bool WaitUntilMade();
    // How the stream stands now, giving it up when it is overdue. With the loop locked.
    State Check();
    // Lets the stream go without waiting: one still being made is disconnected once it is made.
    void End();

    pa_stream* Get() const { return m_stream; }
    explicit operator bool() const { return m_stream != nullptr; }

private:
    pa_stream* m_stream = nullptr;
    SoundServerDeadline m_deadline{};
};

// Ends the context and stops and frees the loop's thread (every device must be closed); the
// next device that asks makes a new one. Part of ShutdownSoundDevices.
void ShutdownSoundServerConnection();
