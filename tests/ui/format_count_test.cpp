/*
 * Checks that formatCount groups thousands with full stops, from zero and negatives up to the
 * largest 64-bit value, under English, German and Portuguese as the process's default locale.
 */
#include <gtest/gtest.h>
#include <QLocale>

#include <cstdint>
#include <limits>

#include "ui/kit/format_count.h"

namespace {

struct CountCase {
    std::int64_t n;
    const char* expected;
};

class FormatCountTest : public ::testing::TestWithParam<QLocale::Language> {
  protected:
    // The default locale is saved before it is replaced and restored in TearDown, so later tests
    // see the process's own locale.
    void SetUp() override {
        previous = QLocale();
        QLocale::setDefault(QLocale(GetParam()));
    }
    void TearDown() override { QLocale::setDefault(previous); }
    QLocale previous;
};

TEST_P(FormatCountTest, GroupsThousandsWithFullStopsWhateverTheProcessLocale) {
    const CountCase cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1.000"},
        {1234, "1.234"},
        {1234567, "1.234.567"},
        {-1234, "-1.234"},
        {std::numeric_limits<std::int64_t>::max(), "9.223.372.036.854.775.807"},
    };
    for (const CountCase& c : cases) EXPECT_EQ(formatCount(c.n).toStdString(), c.expected) << c.n;
}

INSTANTIATE_TEST_SUITE_P(ProcessLocales, FormatCountTest,
                         ::testing::Values(QLocale::English, QLocale::German, QLocale::Portuguese));

}  // namespace
