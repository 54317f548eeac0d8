#include "camlib/ColorMatching.h"

namespace develib {

int RunColorMatching(MatchKind, DSCImage*, DSCProfilePair, DSCProgressProc, intptr_t)
{
    return DSC_ERR_MATCHING;
}

} // namespace develib
