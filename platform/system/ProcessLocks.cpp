/*
 * Defines the two process-wide locks; the semaphore starts free, at count 1.
 */
#include "platform/system/ProcessLocks.h"

std::binary_semaphore g_imageLoadLock{1};
std::recursive_mutex g_colorEngineLock;
