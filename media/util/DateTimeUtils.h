// Date texts of the system: an OLE date value (days since 1899-12-30, the fraction the time of
// day) shown in the Japanese short forms "yyyy/MM/dd" and "H:mm:ss".
#pragma once

#include <string>

#include "platform/system/WinTypes.h"

// Date, one blank, time (either may be left out); empty for a value that is no valid date.
std::string FormatDateTime(double oleDate, bool withDate, bool withTime);
SYSTEMTIME GetCurrentSystemTime();
// Conversions between OLE date values and calendar times; false for out-of-range values.
bool OleDateToSystemTime(double oleDate, SYSTEMTIME& out);
double SystemTimeToOleDate(const SYSTEMTIME& st);
