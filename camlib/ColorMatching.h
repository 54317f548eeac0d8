// Colour matching of an image in place on unit 0 of VCMLDSC2 (open, run the rows, close),
// shared by the three matching entries and the raw development.
#pragma once

#include "camlib/Develib2.h"

#include <functional>
#include <optional>
#include <string>

namespace develib {

enum class MatchKind { Input, Display, Printer };

// The two code mappings of the library: profile (VICC and VCM codes) and matching (CMP codes).
int ProfileResult(int code);
int CmpResult(int code);

int RunColorMatching(MatchKind kind, DSCImage* image, DSCProfilePair pair,
                     DSCProgressProc progress, intptr_t user);

// The platform's display profile: colord's default profile of the first display, when
// colord answers. Tests replace the lookup; an empty function restores colord.
using DisplayProfileLookup = std::function<std::optional<std::string>()>;
void SetDisplayProfileLookup(DisplayProfileLookup lookup);

} // namespace develib
