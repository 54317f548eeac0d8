// Library set-up and end: the library keeps no global set-up, so both do nothing.
#include "camlib/Develib2.h"

namespace {
int NoSetup() { return DSC_OK; }
} // namespace

DEVELIB2_API int DevelibInit() { return NoSetup(); }
DEVELIB2_API int DevelibEnd() { return NoSetup(); }
