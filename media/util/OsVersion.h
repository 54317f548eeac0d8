// The operating system's version as the shared utilities report it.
#pragma once

#include "platform/system/WinTypes.h"

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// The platform id, and the kernel's major and minor version numbers when asked for. Linux
// answers as the NT family: its edits count characters, and none of the other family's
// limits apply.
DWORD GetOsVersion(DWORD* major, DWORD* minor);
