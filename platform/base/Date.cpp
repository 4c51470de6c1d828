#include "platform/base/Date.hpp"

#include <cmath>
#include <cstdio>

namespace platform::base {

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// The well-known era-based day count.
int64_t daysFromCivil(int y, int m, int d) {
    int64_t yy = y - (m <= 2 ? 1 : 0);
    int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    int64_t yoe = yy - era * 400;
    int64_t mp = (m + 9) % 12;
    int64_t doy = (153 * mp + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

namespace {
void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t yy = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Whole microseconds, so that 1.123 does not print as 1.122.
int64_t micros(double s) { return static_cast<int64_t>(std::llround(s * 1e6)); }

struct Cursor {
    std::string_view s;
    size_t i = 0;
    bool digits(int n, int& out) {
        if (i + n > s.size()) return false;
        int v = 0;
        for (int k = 0; k < n; ++k) {
            char c = s[i + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i += n;
        out = v;
        return true;
    }
    bool lit(char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool done() const { return i == s.size(); }
};

enum class Fraction { required, forbidden };

std::optional<double> parseForm(std::string_view text, Fraction fraction) {
    Cursor c{text};
    int y, mo, d, h, mi, se;
    if (!c.digits(4, y) || !c.lit('-') || !c.digits(2, mo) || !c.lit('-') || !c.digits(2, d)) return std::nullopt;
    if (!c.lit('T')) return std::nullopt;
    if (!c.digits(2, h) || !c.lit(':') || !c.digits(2, mi) || !c.lit(':') || !c.digits(2, se)) return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || se > 59) return std::nullopt;
    double frac = 0;
    if (c.lit('.')) {
        if (fraction == Fraction::forbidden) return std::nullopt;
        double scale = 0.1;
        size_t start = c.i;
        while (c.i < text.size() && text[c.i] >= '0' && text[c.i] <= '9') {
            frac += (text[c.i] - '0') * scale;
            scale /= 10;
            ++c.i;
        }
        if (c.i == start) return std::nullopt;
    } else if (fraction == Fraction::required) {
        return std::nullopt;
    }
    int offset = 0;
    if (c.lit('Z')) {
    } else if (c.i < text.size() && (text[c.i] == '+' || text[c.i] == '-')) {
        int sign = text[c.i] == '-' ? -1 : 1;
        ++c.i;
        int oh, om = 0;
        if (!c.digits(2, oh)) return std::nullopt;
        if (c.lit(':')) {
            if (!c.digits(2, om)) return std::nullopt;
        } else if (!c.done()) {
            if (!c.digits(2, om)) return std::nullopt;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        offset = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (!c.done()) return std::nullopt;
    double secs = static_cast<double>(daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se - offset);
    return secs + frac;
}

std::string datePart(int64_t wholeSeconds) {
    int64_t days = floorDiv(wholeSeconds, 86400);
    int64_t rem = wholeSeconds - days * 86400;
    int y, m, d;
    civilFromDays(days, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, static_cast<int>(rem / 3600),
                  static_cast<int>(rem / 60 % 60), static_cast<int>(rem % 60));
    return buf;
}
}  // namespace

std::optional<double> parseISOWithFraction(std::string_view t) { return parseForm(t, Fraction::required); }
std::optional<double> parseISOWithoutFraction(std::string_view t) { return parseForm(t, Fraction::forbidden); }
std::optional<double> parseISO(std::string_view t) {
    if (auto v = parseISOWithFraction(t)) return v;
    return parseISOWithoutFraction(t);
}

std::string isoUTC(double s) { return datePart(floorDiv(micros(s), 1000000)) + "Z"; }

std::string isoUTCMillis(double s) { return isoWithOffset(s, 0, true); }

std::string isoWithOffset(double s, int offsetSeconds, bool millis) {
    int64_t us = micros(s) + static_cast<int64_t>(offsetSeconds) * 1000000;
    int64_t whole = floorDiv(us, 1000000);
    std::string out = datePart(whole);
    if (millis) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%03d", static_cast<int>((us - whole * 1000000) / 1000));
        out += buf;
    }
    if (offsetSeconds == 0) return out + "Z";
    int a = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", offsetSeconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    return out + buf;
}

CivilTime civilUTC(double s) {
    int64_t ns = static_cast<int64_t>(std::llround(s * 1e6)) * 1000;
    int64_t whole = floorDiv(ns, 1000000000);
    int64_t days = floorDiv(whole, 86400);
    int64_t rem = whole - days * 86400;
    CivilTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem / 60 % 60);
    t.second = static_cast<int>(rem % 60);
    t.nanosecond = static_cast<int>(ns - whole * 1000000000);
    int64_t wd = (days + 4) % 7;  // 1970-01-01 was a Thursday
    if (wd < 0) wd += 7;
    t.weekday = static_cast<int>(wd) + 1;
    return t;
}

double fromCivilUTC(const CivilTime& t) {
    int64_t m0 = t.month - 1;
    int64_t y = t.year + floorDiv(m0, 12);
    int m = static_cast<int>(m0 - floorDiv(m0, 12) * 12) + 1;
    int64_t days = daysFromCivil(static_cast<int>(y), m, 1) + (t.day - 1);
    return static_cast<double>(days * 86400 + t.hour * 3600LL + t.minute * 60LL + t.second) + t.nanosecond / 1e9;
}

}  // namespace platform::base
