// Takes a lock with a time-out in milliseconds (INFINITE waits for ever) and gives it back at
// the end of the scope when it was taken. Works over the image-load semaphore
// (std::binary_semaphore) and over mutexes; callers test IsHeld before touching what the
// lock guards.
#pragma once

#include "platform/system/WinTypes.h"

#include <chrono>

template <class Lockable>
class CTimedLock {
public:
    CTimedLock(Lockable& lock, DWORD timeoutMs = INFINITE) : m_lock(lock)
    {
        m_held = Acquire(timeoutMs);
    }
    ~CTimedLock() { Unlock(); }
    CTimedLock(const CTimedLock&) = delete;
    CTimedLock& operator=(const CTimedLock&) = delete;

    bool IsHeld() const { return m_held; }
    void Unlock()
    {
        if (!m_held)
            return;
        m_held = false;
        if constexpr (requires { m_lock.release(); })
            m_lock.release();
        else
            m_lock.unlock();
    }

private:
    bool Acquire(DWORD timeoutMs)
    {
        const auto timeout = std::chrono::milliseconds(timeoutMs);
        if constexpr (requires { m_lock.try_acquire_for(timeout); }) {
            if (timeoutMs == INFINITE) {
                m_lock.acquire();
                return true;
            }
            return m_lock.try_acquire_for(timeout);
        } else if constexpr (requires { m_lock.try_lock_for(timeout); }) {
            if (timeoutMs == INFINITE) {
                m_lock.lock();
                return true;
            }
            return m_lock.try_lock_for(timeout);
        } else {
            if (timeoutMs == INFINITE) {
                m_lock.lock();
                return true;
            }
            return m_lock.try_lock();
        }
    }

    Lockable& m_lock;
    bool m_held = false;
};
