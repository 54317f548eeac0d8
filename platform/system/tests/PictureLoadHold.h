// Holding the picture-load lock from a test, so that a load under a progress dialog waits
// until the test has acted on the dialog.
#pragma once

#include "platform/system/ProcessLocks.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Holds the process's picture-load lock, which every importer data call takes, until Release:
// a load under the progress dialog cannot end before the test has acted on the dialog. A test
// that never releases it fails instead of hanging: the lock goes after `limit` in any case.
class PictureLoadHold {
public:
    explicit PictureLoadHold(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        g_imageLoadLock.acquire();
        m_keeper = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait_for(lock, limit, [this] { return m_released; });
            g_imageLoadLock.release(); // a semaphore may be released by another thread
        });
    }
    ~PictureLoadHold()
    {
        Release();
        m_keeper.join();
    }
    PictureLoadHold(const PictureLoadHold&) = delete;
    PictureLoadHold& operator=(const PictureLoadHold&) = delete;

    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::thread m_keeper;
};
