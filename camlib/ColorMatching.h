// Colour matching of an image in place on unit 0 of VCMLDSC2 (open, run the rows, close),
// shared by the three matching entries and the raw development.
#pragma once

#include "camlib/Develib2.h"

namespace develib {

enum class MatchKind { Input, Display, Printer };

int RunColorMatching(MatchKind kind, DSCImage* image, DSCProfilePair pair,
                     DSCProgressProc progress, intptr_t user);

} // namespace develib
