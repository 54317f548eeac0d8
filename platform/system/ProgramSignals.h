// The signals the programs ignore for themselves, and how a program they start gets them back.
// An ignored signal stays ignored across exec: without this, every program started from ours
// (xdg-open, xdg-email, the desktop database tools, colord's client) would run with it ignored.
// Header-only, so the camera library, which links nothing of ours, starts its children the same way.
#pragma once

#include <csignal>
#include <spawn.h>

// SIGXFSZ: under a file-size limit a write past it would end the program with the user's
// work; ignored, the write fails with EFBIG and is reported as any failed write (a full disk).
inline constexpr int kSignalsIgnoredByThePrograms[] = {SIGXFSZ};

// The signals that end a program from outside: SIGTERM (logout, a session manager, kill),
// SIGHUP (the terminal it was started from went away), SIGINT (Ctrl+C there). The windowed
// programs catch them to end as their own exit does, removing their temporary files
// (CGuiApplication::CatchEndSignals). A caught signal, unlike an ignored one, is back at its
// default in every program started from ours.
inline constexpr int kSignalsThatEndThePrograms[] = {SIGTERM, SIGHUP, SIGINT};

inline void IgnoreProgramSignals()
{
    for (const int signal : kSignalsIgnoredByThePrograms)
        std::signal(signal, SIG_IGN);
}

// Spawn attributes under which the child starts with each of those signals at its default
// disposition; the caller destroys them. False when they could not be set up.
inline bool InitChildSpawnAttributes(posix_spawnattr_t& attributes)
{
    if (::posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : kSignalsIgnoredByThePrograms)
        sigaddset(&defaults, signal);
    if (::posix_spawnattr_setsigdefault(&attributes, &defaults) != 0 ||
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF) != 0) {
        ::posix_spawnattr_destroy(&attributes);
        return false;
    }
    return true;
}
