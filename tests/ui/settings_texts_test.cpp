// Texts of the settings window computed from values.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "ui/settings/settings_texts.h"

namespace {

// Builds n messages "M1." to "Mn." in order, so each expectation shows exactly which messages
// survive and how many are counted.
std::vector<QString> numbered(int n) {
    std::vector<QString> out;
    for (int i = 1; i <= n; ++i) out.push_back(QStringLiteral("M%1.").arg(i));
    return out;
}

// Up to three messages are all listed after "Não salvei."; from four on, only the first three
// appear and the rest become a count. Five gives "(e mais 2)" and 1004 gives "(e mais 1001)", so
// the count has no cap.
TEST(SettingsTexts, ValidationRefusalShowsThreeMessagesAndCountsTheRest) {
    EXPECT_EQ(SettingsTexts::validationRefusal(numbered(1)), QStringLiteral("Não salvei. M1."));
    EXPECT_EQ(SettingsTexts::validationRefusal(numbered(3)), QStringLiteral("Não salvei. M1. M2. M3."));
    EXPECT_EQ(SettingsTexts::validationRefusal(numbered(5)),
              QStringLiteral("Não salvei. M1. M2. M3. (e mais 2)"));
    EXPECT_EQ(SettingsTexts::validationRefusal(numbered(1004)),
              QStringLiteral("Não salvei. M1. M2. M3. (e mais 1001)"));
}

TEST(SettingsTexts, TrainingRows) {
    EXPECT_EQ(SettingsTexts::lessonCounts(3, 2), QStringLiteral("3 abertos · 2 fechados"));
    EXPECT_EQ(SettingsTexts::lessonCounts(0, 0), QStringLiteral("0 abertos · 0 fechados"));
    EXPECT_EQ(SettingsTexts::lessonCounts(1200, 0), QStringLiteral("1200 abertos · 0 fechados"));
    struct Case {
        double value;
        const char* shown;
    };
    // The learned threshold always shows three decimals with a comma: 0.2134 rounds down to
    // "0,213", 0.2136 rounds up to "0,214", and 0.2 and 1.5 are padded to "0,200" and "1,500".
    for (const Case& c :
         {Case{0.2134, "0,213"}, Case{0.2, "0,200"}, Case{0.2136, "0,214"}, Case{1.5, "1,500"}})
        EXPECT_EQ(SettingsTexts::learnedThreshold(c.value), QString::fromUtf8(c.shown)) << c.value;
}

TEST(SettingsTexts, LastCheckIsWrittenInPortuguese) {
    // Built in local time at 09:05; the expected text uses the abbreviated month "dez." and a
    // 24-hour clock.
    const QDateTime when(QDate(2026, 12, 16), QTime(9, 5), Qt::LocalTime);
    EXPECT_EQ(SettingsTexts::lastCheck(when), QStringLiteral("Última verificação: 16 de dez. de 2026 09:05"));
}

}  // namespace
