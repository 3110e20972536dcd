// The pt-BR number shapes, whatever locale the process runs under.
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <cmath>
#include <cstdint>
#include <limits>

#include "settings/pt_br_number.h"

namespace {

// Each test runs with the process default locale set to one of the listed languages. `SetUp` saves
// the previous default and `TearDown` puts it back. The expected text is the same for every
// language, which shows the formatters ignore the default locale.
class PtBrNumberTest : public ::testing::TestWithParam<QLocale::Language> {
  protected:
    void SetUp() override {
        previous = QLocale();
        QLocale::setDefault(QLocale(GetParam()));
    }
    void TearDown() override { QLocale::setDefault(previous); }
    QLocale previous;
};

// Counts are grouped in threes with full stops, keep their minus sign, and reach the int64
// maximum.
TEST_P(PtBrNumberTest, CountsGroupThousandsWithFullStops) {
    struct Case {
        std::int64_t n;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1.000"},
        {1234, "1.234"},
        {1234567, "1.234.567"},
        {-1234, "-1.234"},
        {std::numeric_limits<std::int64_t>::max(), "9.223.372.036.854.775.807"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatCount(c.n).toStdString(), c.expected) << c.n;
}

// Exact halves round away from zero: 0.125 → 0,13, and 2.5 and −2.5 → 3 and −3. A tiny negative
// value keeps its sign, giving −0,00. Large values are not grouped, and values that are not finite
// print as nan or inf.
TEST_P(PtBrNumberTest, FixedRoundsToADecimalCommaWithoutGrouping) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {0.87, 2, "0,87"},
        {0.2134, 3, "0,213"},
        {0.2, 3, "0,200"},
        {0.125, 2, "0,13"},  // an exact half rounds away from zero
        {-0.125, 2, "-0,13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {12.34, 0, "12"},
        {1234567.891, 2, "1234567,89"},
        {-7.25, 1, "-7,3"},
        {0.0, 2, "0,00"},
        {-0.001, 2, "-0,00"},
        {std::nan(""), 2, "nan"},
        {std::numeric_limits<double>::infinity(), 1, "inf"},
        {-std::numeric_limits<double>::infinity(), 1, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PtBrNumber::fixed(c.value, c.decimals).toStdString(), c.expected)
            << c.value << " with " << c.decimals;
}

// The value is rounded to 4 decimals, then trailing zeros and a bare comma are removed. For
// example, 0.99996 → 1,0000 → 1, and −0.00001 → −0,0000 → −0. Very large values switch to exponent
// form, such as 1e18 → 1e+18, while 999999999999999 stays as plain digits.
TEST_P(PtBrNumberTest, TrimmedDropsTrailingZerosAndABareComma) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0.08, "0,08"},    {1600, "1600"},          {0.123456, "0,1235"},
        {-0.02, "-0,02"},  {12.5, "12,5"},          {-1.57, "-1,57"},
        {0.0, "0"},        {-0.00001, "-0"},        {12345.00004, "12345"},
        {0.99996, "1"},    {std::nan(""), "nan"},   {1e18, "1e+18"},
        {1e300, "1e+300"}, {-1.5e300, "-1,5e+300"}, {999999999999999, "999999999999999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PtBrNumber::trimmed(c.value, 4).toStdString(), c.expected) << c.value;
}

// Gives the fewest digits that read back as the same double. Very small and very large values use
// exponent form with a decimal comma.
TEST_P(PtBrNumberTest, ShortestReadsBackAsTheSameNumber) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0.25, "0,25"},   {0.1, "0,1"},         {-0.75, "-0,75"}, {12345.5, "12345,5"},
        {1e-05, "1e-05"}, {1.5e-07, "1,5e-07"}, {1e20, "1e+20"},  {3, "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(PtBrNumber::shortest(c.value).toStdString(), c.expected) << c.value;
}

// `locale()` gives Portuguese month names whatever the process default is.
TEST_P(PtBrNumberTest, DatesAreWrittenInPortuguese) {
    EXPECT_EQ(PtBrNumber::locale().toString(QDate(2026, 12, 16), QStringLiteral("d 'de' MMM 'de' yyyy")),
              QStringLiteral("16 de dez. de 2026"));
}

// The process locales include some whose separators differ from pt-BR's, and Portuguese itself.
INSTANTIATE_TEST_SUITE_P(ProcessLocales, PtBrNumberTest,
                         ::testing::Values(QLocale::English, QLocale::German, QLocale::Arabic,
                                           QLocale::Portuguese));

}  // namespace
