// The process-wide locks of the media services: g_imageLoadLock (a semaphore of count 1) guards
// the data calls into an importer; g_colorEngineLock guards every call into the colour engine,
// which keeps global state and may be re-entered from the same thread. Each module that links
// this library has its own pair; only the host program takes them.
#pragma once

#include <mutex>
#include <semaphore>

extern std::binary_semaphore g_imageLoadLock;
extern std::recursive_mutex g_colorEngineLock;
