#include "platform/base/Date.hpp"

#include <gtest/gtest.h>

using namespace platform::base;

TEST(Date, ParsesIsoWithAndWithoutFraction) {
    const double base = 1797304615;  // 2026-12-15T03:16:55Z
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"2026-12-15T03:16:55Z", base},
        {"2026-12-15T03:16:55.250Z", base + 0.25},
        {"2026-12-15T03:16:55.1Z", base + 0.1},
        {"2026-12-15T11:16:55+08:00", base},
        {"2026-12-15T11:16:55.500+0800", base + 0.5},
        {"2026-12-14T22:16:55-05:00", base},
        {"2026-12-15T03:16:55", std::nullopt},       // a zone is required
        {"2026-12-15 03:16:55Z", std::nullopt},
        {"2026-12-15T03:16:55.Z", std::nullopt},
        {"2026-02-30T00:00:00Z", std::nullopt},
        {"2026-12-15T24:00:00Z", std::nullopt},
        {"2026-12-15T03:16:55Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& c : cases) {
        auto v = parseISO(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) EXPECT_NEAR(*v, *c.value, 1e-6) << c.text;
    }
    EXPECT_FALSE(parseISOWithFraction("2026-12-15T03:16:55Z"));
    EXPECT_FALSE(parseISOWithoutFraction("2026-12-15T03:16:55.1Z"));
}

TEST(Date, FormatsUtcAndOffsets) {
    const double t = 1797304615.123;
    EXPECT_EQ(isoUTC(t), "2026-12-15T03:16:55Z");
    EXPECT_EQ(isoUTC(1797304615.9999), "2026-12-15T03:16:55Z");  // dropped, not rounded
    EXPECT_EQ(isoUTCMillis(t), "2026-12-15T03:16:55.123Z");
    EXPECT_EQ(isoWithOffset(t, 8 * 3600), "2026-12-15T11:16:55.123+08:00");
    EXPECT_EQ(isoWithOffset(t, -(5 * 3600 + 30 * 60), false), "2026-12-14T21:46:55-05:30");
    EXPECT_EQ(isoUTC(-1), "1969-12-31T23:59:59Z");
    EXPECT_EQ(isoUTCMillis(-0.5), "1969-12-31T23:59:59.500Z");
    for (double v : {0.0, 1.001, 978307200.5, 1797304615.999, -86400.25})
        EXPECT_NEAR(*parseISO(isoUTCMillis(v)), v, 1e-6) << v;
}

TEST(Date, ReferenceAndMillis) {
    EXPECT_EQ(toReference2001(978307200.0), 0.0);
    EXPECT_EQ(fromReference2001(1.5), 978307201.5);
    EXPECT_EQ(fromMillis1970(1500.5), 1.5005);
    EXPECT_EQ(isoUTC(fromReference2001(0)), "2001-01-01T00:00:00Z");
}

TEST(Date, CivilFields) {
    auto c = civilUTC(1797304615.5);
    EXPECT_EQ(c.year, 2026);
    EXPECT_EQ(c.month, 12);
    EXPECT_EQ(c.day, 15);
    EXPECT_EQ(c.hour, 3);
    EXPECT_EQ(c.weekday, 3);  // a Tuesday
    EXPECT_EQ(c.nanosecond, 500000000);
    EXPECT_EQ(fromCivilUTC({2026, 13, 1}), fromCivilUTC({2027, 1, 1}));
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
}
