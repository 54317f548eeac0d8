// Registry profile access: every persistent setting of both programs is read and written here,
// under one root and one base path, in sections (subkeys) named by string resources.
// Reads never fail loudly: a missing key or value, or one of another type, gives the default
// (integers), an empty text or FALSE (rectangles). Writes ignore errors.
//
// Saving a window's own rectangle (SaveWindowRect, SaveWindowRectById) belongs to the window
// layer, which knows windows: it calls WriteSettingRect / WriteSettingRectById with it.
#pragma once

#include "platform/system/Registry.h"
#include "platform/system/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// The default root for a root argument of HKEY_NONE (0); HKEY_CURRENT_USER until set.
void SetSettingsRoot(HKEY root);
HKEY GetSettingsRoot();

// The base path ("SOFTWARE\Pelora\PVPI"); empty until set.
void SetSettingsPath(std::string_view basePath);
std::string GetSettingsPath();

// The framework's registry key and application name, used only when there is no base path.
void SetSettingsFrameworkKey(std::string_view registryKey, std::string_view appName);

// The key path of a section: "<base>\<section>", or "Software\<registry key>\<application>\<section>"
// without a base path. An empty section gives the base path, or the registry key without one.
std::string GetSettingsKey(std::string_view section);
// As GetSettingsKey with the section's string resource id; 0 is no section.
std::string GetSettingsKeyById(uint32_t sectionId);

std::string ReadSettingString(uint32_t sectionId, std::string_view name, HKEY root = HKEY_NONE);
void WriteSettingString(uint32_t sectionId, std::string_view name, std::string_view text,
                        HKEY root = HKEY_NONE);
int32_t ReadSettingInt(uint32_t sectionId, std::string_view name, int32_t defaultValue,
                       HKEY root = HKEY_NONE);
void WriteSettingInt(uint32_t sectionId, std::string_view name, int32_t value, HKEY root = HKEY_NONE);

// Rectangles live under the default root as 16 bytes: left, top, right, bottom (int32, little-endian).
BOOL ReadSettingRect(std::string_view section, std::string_view name, RECT* rect);
void WriteSettingRect(std::string_view section, std::string_view name, const RECT& rect);
BOOL ReadSettingRectById(uint32_t sectionId, uint32_t nameId, RECT* rect);
void WriteSettingRectById(uint32_t sectionId, uint32_t nameId, const RECT& rect);

// TRUE when the rectangle has positive width and height and meets the display area. Without a
// display (no screen-area provider installed) no rectangle is on the screen.
BOOL IsRectOnScreen(const RECT& rect);
// A stored rectangle as a window may take it again: FALSE (and the rectangle untouched) when
// it is not on the screen (IsRectOnScreen); otherwise it is made no larger than the display
// area and moved, size kept, until it lies wholly inside it.
BOOL FitRectToScreen(RECT* rect);

// The primitives under the functions above; a root of HKEY_NONE means the default root.
bool RegReadString(HKEY root, std::string_view key, std::string_view name, std::string* text);
void RegWriteString(HKEY root, std::string_view key, std::string_view name, std::string_view text);
int32_t RegReadInt(HKEY root, std::string_view key, std::string_view name, int32_t defaultValue);
void RegWriteInt(HKEY root, std::string_view key, std::string_view name, int32_t value);
// Reads a binary value of at most `size` bytes into buffer; *read gets its length. A longer
// value, or one of another type, fails.
bool RegReadBinary(HKEY root, std::string_view key, std::string_view name, void* buffer,
                   size_t size, size_t* read);
void RegWriteBinary(HKEY root, std::string_view key, std::string_view name, const void* data, size_t size);
