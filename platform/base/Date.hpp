#pragma once
// Times as double seconds since 1970-01-01 UTC, and their text and numeric forms in records.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::base {

// Seconds between 1970-01-01 and 2001-01-01 (the reference date of stored "seconds since 2001" values).
inline constexpr double kReference2001 = 978307200.0;
inline double toReference2001(double unixSeconds) { return unixSeconds - kReference2001; }
inline double fromReference2001(double referenceSeconds) { return referenceSeconds + kReference2001; }
inline double toMillis1970(double unixSeconds) { return unixSeconds * 1000.0; }
inline double fromMillis1970(double millis) { return millis / 1000.0; }

// ISO-8601 internet date-time: "2026-12-15T03:16:55Z", "2026-12-15T03:16:55.123+08:00", zones Z, ±HH:MM, ±HHMM.
// parseISO tries the form with a fraction first, then the one without; the other two accept only their form.
std::optional<double> parseISO(std::string_view text);
std::optional<double> parseISOWithFraction(std::string_view text);
std::optional<double> parseISOWithoutFraction(std::string_view text);

// "2026-12-15T03:16:55Z" (the fraction is dropped, not rounded).
std::string isoUTC(double unixSeconds);
// "2026-12-15T03:16:55.123Z".
std::string isoUTCMillis(double unixSeconds);
// With an explicit offset from UTC in seconds: "2026-12-15T11:16:55.123+08:00" ("Z" for offset 0).
std::string isoWithOffset(double unixSeconds, int offsetSeconds, bool millis = true);

// Calendar fields in UTC (proleptic Gregorian).
struct CivilTime {
    int year = 1970, month = 1, day = 1;      // month 1..12
    int hour = 0, minute = 0, second = 0;
    int nanosecond = 0;
    int weekday = 5;                          // 1 = Sunday .. 7 = Saturday
};
CivilTime civilUTC(double unixSeconds);
// Fields are normalised (month 13 rolls into the next year); weekday is ignored.
double fromCivilUTC(const CivilTime& t);
int64_t daysFromCivil(int year, int month, int day);  // days since 1970-01-01
bool isLeapYear(int year);
int daysInMonth(int year, int month);

}  // namespace platform::base
