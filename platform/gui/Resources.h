// The resource data of a program (string tables, menus, accelerators, dialog templates,
// bitmaps, cursors, icons) as plain tables compiled into it. A program registers its module
// at start-up; lookups go through the registered modules, the most recent first.
#pragma once

#include "platform/system/StringResource.h"
#include "platform/system/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class QImage;
class QPixmap;
class QCursor;

// A menu as a flat list: depth 0 entries are the bar's items. An entry with id 0 and a text
// opens a popup holding the deeper entries that follow it; id 0 without text is a separator.
struct MenuItemResource {
    int depth;
    UINT id;
    const char* text;
};
struct MenuResource {
    UINT id;
    std::span<const MenuItemResource> items;
};

// Accelerator flags and keys as the platform numbers them (virtual-key codes).
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_ADD = 0x6B;
constexpr WORD VK_SUBTRACT = 0x6D;
constexpr WORD VK_F1 = 0x70;

struct AccelResource {
    BYTE flags;
    WORD key; // virtual-key code ('A'..'Z', '0'..'9', VK_*)
    UINT id;
};
struct AccelTableResource {
    UINT id;
    std::span<const AccelResource> entries;
};

// Image data (BMP or PNG file bytes) of bitmaps, toolbar strips, cursors and icons; the hot
// spot is used for cursors.
struct ImageResource {
    UINT id;
    const unsigned char* data;
    size_t size;
    int hotX = 0;
    int hotY = 0;
};

// A dialog template: controls with their ids, kinds, texts, dialog-unit geometry and style
// words. Kinds: "button", "defbutton", "check", "radio", "static", "edit", "group",
// "progress", "combo" (drop-down list), "slider" (horizontal track bar), "frame", "custom" (a
// placeholder the dialog replaces with its own control). Buttons report clicks as WM_COMMAND;
// the other controls reach the dialog through their own signals.
struct DialogItemResource {
    UINT id;
    const char* kind;
    const char* text;
    int x, y, cx, cy;
    DWORD style = 0;
};
struct DialogResource {
    UINT id;
    const char* caption;
    int cx, cy;
    DWORD style;
    std::span<const DialogItemResource> items;
};

// Resource data of other kinds (a help page, ...), named by type and numeric id.
struct DataResource {
    const char* type; // compared ignoring letter case ("HELP")
    UINT id;
    const unsigned char* data;
    size_t size;
};

struct ResourceModule {
    std::span<const StringResource> strings;
    std::span<const MenuResource> menus;
    std::span<const AccelTableResource> accelerators;
    std::span<const ImageResource> images;
    std::span<const DialogResource> dialogs;
    std::span<const DataResource> data = {};
    // The module whose tables this one shares: looked up after this module's own, so a program
    // built on another holds only what it has of its own and what reads differently.
    const ResourceModule* base = nullptr;
};

// Registers a module; it must outlive every lookup (modules are static tables).
void RegisterResourceModule(const ResourceModule* module);
void UnregisterResourceModule(const ResourceModule* module);

// The string with the id; nullopt when no module has it.
std::optional<std::string> FindStringResource(UINT id);
// The resolver the non-GUI layers' string lookups use (installed by the application object).
bool ResolveResourceString(uint32_t id, std::string* text);
// The string with the id, or "" (as the platform's string loading gives an empty buffer).
std::string LoadStringResource(UINT id);
// Piece n of a string split at "\n" (document strings); "" when missing.
std::string LoadSubString(UINT id, int index);

const MenuResource* FindMenuResource(UINT id);
const AccelTableResource* FindAccelResource(UINT id);
const DialogResource* FindDialogResource(UINT id);
const ImageResource* FindImageResource(UINT id);
// The bytes of a data resource; nullopt when no module has one of that type and id.
std::optional<std::span<const uint8_t>> FindDataResource(std::string_view type, UINT id);
// The resolver the non-GUI layers' bitmap lookups use (installed by the application object).
bool ResolveResourceBitmap(uint32_t id, std::span<const uint8_t>* data);

// A bitmap resource as an image; null when missing or unreadable.
QImage LoadImageResource(UINT id);
// A toolbar strip: magenta (255, 0, 255) pixels become transparent.
QPixmap LoadMaskedStrip(UINT id, COLORREF maskColor = RGB(255, 0, 255));
// A cursor resource with its hot spot; the arrow cursor when missing.
QCursor LoadCursorResource(UINT id);
