// ColorSettings: the process-wide colour-matching preferences (input, display and printer
// matching switches, the working colour space and the printer and display profiles). All off
// at start, never stored; only the colour-matching dialog writes them.
#pragma once

#include <cstdint>
#include <string>

struct ColorSettings {
    int32_t master = 0;           // input matching on
    int32_t display = 0;
    int32_t printer = 0;
    int32_t colorSpaceKind = 0;   // ProfileChoice kind of the working colour space
    std::string colorSpacePath;
    std::string printerProfilePath;
    std::string displayProfilePath;

    friend bool operator==(const ColorSettings&, const ColorSettings&) = default;
};

// Copies the record in; true when any field differed.
bool SetColorSettings(const ColorSettings& settings);
void GetColorSettings(ColorSettings& settings);

// ProfileChoice kind to Develib2 profile id: 1..5 as they are, 6..18 plus 10, 19..22 plus 13,
// anything else 0.
int MapProfileKind(int32_t kind);
