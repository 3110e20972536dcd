// Numbers in the settings forms: pt-BR display and entry, whatever the process locale.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

#include "ui/settings/settings_number_format.h"

namespace {

using namespace SettingsNumberFormat;

// Values are shown with a comma, no thousands grouping and at most four decimals. For example,
// 0.123456 becomes "0,1235" and 0.99999 rounds to "1". Both 0.00004 and -0.00004 become "0", with
// no "-0". 1e9 is still written out in full, while 1e300 and -2.5e22 switch to exponent form.
TEST(SettingsNumberFormat, ShowsDecimalsWithACommaAndNoGrouping) {
    struct Case {
        double value;
        const char* shown;
    };
    const Case cases[] = {
        {0.08, "0,08"},        {70, "70"},       {1600, "1600"},      {0.123456, "0,1235"},
        {12000, "12000"},      {-0.02, "-0,02"}, {86400, "86400"},    {1.57, "1,57"},
        {0.00004, "0"},        {-0.00004, "0"},  {0.99999, "1"},      {2.5, "2,5"},
        {-1.57, "-1,57"},      {0, "0"},         {1e9, "1000000000"}, {1e300, "1e+300"},
        {-2.5e22, "-2,5e+22"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatDouble(c.value), QString::fromUtf8(c.shown)) << c.value;
    EXPECT_EQ(formatWhole(2200), QStringLiteral("2200"));
    EXPECT_EQ(formatWhole(-3), QStringLiteral("-3"));
    EXPECT_EQ(formatWhole(999999999999999), QStringLiteral("999999999999999"));
    // formatWhole(kLargestWhole) gives exponent form, and parseWhole reads that "1e+18" back to
    // exactly kLargestWhole, so a saved extreme survives a round trip.
    EXPECT_EQ(formatWhole(kLargestWhole), QStringLiteral("1e+18"));
    EXPECT_EQ(formatWhole(-kLargestWhole), QStringLiteral("-1e+18"));
    EXPECT_EQ(parseWhole(formatWhole(kLargestWhole)), kLargestWhole);
}

// A decimal entry is trimmed and may use a comma, or a point when no comma is present. Any second
// separator, inner space, non-number, non-finite value or double overflow gives nullopt, so an
// entry is never half read.
TEST(SettingsNumberFormat, ReadsDecimalEntries) {
    struct Case {
        const char* typed;
        std::optional<double> read;
    };
    const Case cases[] = {
        {"0,35", 0.35},
        {"0.35", 0.35},  // a point is read as the decimal separator when there is no comma
        {" 12,5 ", 12.5},
        {"-0,5", -0.5},
        {"−0,5", -0.5},  // typographic minus
        {"9", 9},
        {"1600", 1600},
        {"1.600,5", std::nullopt},  // grouping is refused
        {"1,600.5", std::nullopt},
        {"0,25,5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12 5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"-inf", std::nullopt},
        {"1e999", std::nullopt},  // beyond the range of a double
    };
    for (const Case& c : cases) EXPECT_EQ(parseDouble(QString::fromUtf8(c.typed)), c.read) << c.typed;
}

// Exponent form is accepted when the result is whole, so "1e3" gives 1000 while "1e-3" is refused.
// "1e300" saturates to kLargestWhole, but "1e999" overflows a double and is refused. Any decimal
// separator is refused, even in "1.000", which might otherwise be read as one thousand.
TEST(SettingsNumberFormat, ReadsWholeEntries) {
    struct Case {
        const char* typed;
        std::optional<std::int64_t> read;
    };
    const Case cases[] = {
        {"48", 48},
        {" 2200 ", 2200},
        {"-3", -3},
        {"1e3", 1000},
        {"1000000000000000000", kLargestWhole},
        // Beyond the largest, and beyond the 64-bit range: the largest, so that saving can refuse it.
        {"1000000000000000001", kLargestWhole},
        {"9223372036854775808", kLargestWhole},
        {"-9223372036854775809", -kLargestWhole},
        {"99999999999999999999", kLargestWhole},
        {"1e300", kLargestWhole},
        {"-1e300", -kLargestWhole},
        {"1e999", std::nullopt},  // beyond the range of a double
        {"1e-3", std::nullopt},   // not whole
        {"2,5", std::nullopt},
        {"2.5", std::nullopt},
        {"1.000", std::nullopt},
        {"1,0e3", std::nullopt},
        {"dois", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseWhole(QString::fromUtf8(c.typed)), c.read) << c.typed;
}

// The process default locale is switched to German and then to US English. Both locales would show
// 1234.5 differently from this code: German groups thousands, and US English uses a point. The
// output stays "1234,5" both times, and parsing reads it back. EXPECT_EQ does not abort on
// failure, so the old default is always restored for later tests.
TEST(SettingsNumberFormat, DoesNotFollowTheProcessLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatDouble(1234.5), QStringLiteral("1234,5"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(formatDouble(1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(parseDouble(QStringLiteral("1234,5")), 1234.5);
    QLocale::setDefault(previous);
}

// The tolerance 0.00005 is half of the last shown step of 0.0001. For example, 0.123456 is shown
// as "0,1235" and read back as 0.1235, which is off by 0.000044.
TEST(SettingsNumberFormat, WhatIsShownReadsBackAsTheShownValue) {
    for (double value : {0.08, 0.35, 1.57, -0.02, 0.123456, 1600.0, 0.00004, 1e300, -2.5e22}) {
        const std::optional<double> back = parseDouble(formatDouble(value));
        ASSERT_TRUE(back.has_value()) << value;
        EXPECT_NEAR(*back, value, 0.00005) << value;
    }
}

}  // namespace
