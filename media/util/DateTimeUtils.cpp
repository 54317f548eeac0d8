/*
 * Converts OLE date values to and from calendar fields and prints them as text, using day-count
 * arithmetic on a year that starts in March rather than the C library's time functions.
 * OleDateToSystemTime splits a value into whole days and a time of day and turns the days into a
 * date through CivilFromDays; FormatDateTime prints that result, and SystemTimeToOleDate goes back
 * through DaysFromCivil. Only GetCurrentSystemTime reads the clock, in local time.
 */
#include "media/util/DateTimeUtils.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Days from 1970-01-01 to the civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day last. Example 1970-01-01: y becomes 1969, era 4,
    // yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d)
{
    // The shift makes day 0 fall on 0000-03-01, the start of a 400-year era of 146097 days; the
    // steps below undo DaysFromCivil.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr int64_t kOleEpochDays = -25569; // 1899-12-30 relative to 1970-01-01

} // namespace

bool OleDateToSystemTime(double oleDate, SYSTEMTIME& out)
{
    if (!std::isfinite(oleDate) || oleDate < -657434.0 || oleDate > 2958465.99999)
        return false; // outside the years 100..9999
    // The whole part counts days; the fraction is the time of day even for negative values.
    double days = std::trunc(oleDate);
    // The fraction's magnitude is used, so -1.25 is 06:00 on day -1, 1899-12-29. Rounding to whole
    // seconds can reach 86400, which carries one day further from zero.
    int64_t seconds = std::llround(std::fabs(oleDate - days) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += oleDate < 0 ? -1 : 1;
    }
    int y;
    unsigned m, d;
    const int64_t unixDays = static_cast<int64_t>(days) + kOleEpochDays;
    CivilFromDays(unixDays, y, m, d);
    out.wYear = static_cast<WORD>(y);
    out.wMonth = static_cast<WORD>(m);
    out.wDay = static_cast<WORD>(d);
    // Example: day -1 gives (-1 + 11) % 7 = 3, a Wednesday; adding 11 keeps the negative
    // remainders C++ gives in range.
    out.wDayOfWeek = static_cast<WORD>(((unixDays % 7) + 11) % 7); // 1970-01-01 was a Thursday
    out.wHour = static_cast<WORD>(seconds / 3600);
    out.wMinute = static_cast<WORD>(seconds / 60 % 60);
    out.wSecond = static_cast<WORD>(seconds % 60);
    out.wMilliseconds = 0;
    return true;
}

double SystemTimeToOleDate(const SYSTEMTIME& st)
{
    const double days = static_cast<double>(DaysFromCivil(st.wYear, st.wMonth, st.wDay) - kOleEpochDays);
    const double time = (st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond) / 86400.0;
    // Negative days subtract the time, matching the decoding: 1899-12-29 06:00 gives -1 - 0.25 =
    // -1.25.
    return days >= 0 ? days + time : days - time;
}

std::string FormatDateTime(double oleDate, bool withDate, bool withTime)
{
    SYSTEMTIME st;
    if (!OleDateToSystemTime(oleDate, st))
        return {};
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%04u/%02u/%02u", st.wYear, st.wMonth, st.wDay);
    // The hour is not padded, so 9 o'clock prints as "9:05:00".
    std::snprintf(time, sizeof time, "%u:%02u:%02u", st.wHour, st.wMinute, st.wSecond);
    std::string out;
    if (withDate)
        out = date;
    if (withDate && withTime)
        out += ' ';
    if (withTime)
        out += time;
    return out;
}

SYSTEMTIME GetCurrentSystemTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(local.tm_year + 1900);
    st.wMonth = static_cast<WORD>(local.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    st.wDay = static_cast<WORD>(local.tm_mday);
    st.wHour = static_cast<WORD>(local.tm_hour);
    st.wMinute = static_cast<WORD>(local.tm_min);
    st.wSecond = static_cast<WORD>(local.tm_sec);
    return st;
}
