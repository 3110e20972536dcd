/*
 * Checks that Preferences falls back to defaults when nothing is stored, emits changed with the
 * key name only when a stored value really changes, and shares what it writes with other instances
 * through QSettings. It also checks that hand-edited or out-of-range values are replaced by the
 * key's default or pulled into range. Every test runs against an empty QSettings store that the
 * fixture clears on both sides.
 */
#include <gtest/gtest.h>
#include <QSettings>
#include <QSignalSpy>

#include <cmath>
#include <limits>

#include "ui/kit/preferences.h"

namespace {

class PreferencesTest : public ::testing::Test {
  protected:
    // Clearing in both SetUp and TearDown means each test sees only what it writes itself, and
    // nothing it writes reaches the next test.
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
};

TEST_F(PreferencesTest, DefaultsWhenNothingIsStored) {
    Preferences prefs;
    EXPECT_FALSE(prefs.verdictShowsDetails());
    EXPECT_EQ(prefs.gridThumbSize(), 190);
    EXPECT_TRUE(prefs.compareZoomFaces());
    EXPECT_FALSE(prefs.settingsShowAdvanced());
    EXPECT_FALSE(prefs.checksForUpdatesAutomatically());
    EXPECT_FALSE(prefs.lastUpdateCheckDate().has_value());
}

// A setter that writes the value already held emits nothing. setCompareZoomFaces(true) matches the
// default, and each repeated call matches the previous one. So nine setter calls give exactly four
// signals, in call order.
TEST_F(PreferencesTest, SaysWhichKeyChangedOnlyWhenTheValueChanges) {
    Preferences prefs;
    QSignalSpy changed(&prefs, &Preferences::changed);
    prefs.setCompareZoomFaces(true);  // already the default
    prefs.setVerdictShowsDetails(true);
    prefs.setVerdictShowsDetails(true);
    prefs.setGridThumbSize(250);
    prefs.setGridThumbSize(250);
    prefs.setSettingsShowAdvanced(true);
    // With Qt::ISODate, the trailing Z gives a UTC QDateTime. The second identical set compares
    // equal, so it emits nothing.
    const QDateTime when = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);
    prefs.setLastUpdateCheckDate(when);
    prefs.setLastUpdateCheckDate(when);

    QStringList keys;
    // Each spy entry is the list of one signal's arguments, and argument 0 is the key that
    // changed.
    for (const auto& args : changed) keys << args.at(0).toString();
    EXPECT_EQ(keys, (QStringList{PreferenceKey::verdictShowsDetails, PreferenceKey::gridThumbSize,
                                 PreferenceKey::settingsShowAdvanced, PreferenceKey::updatesLastCheckDate}));

    // Another object reads what this one wrote.
    Preferences other;
    // A second instance sees the values the first one wrote, so writes reach the shared QSettings
    // store rather than staying in the first object.
    EXPECT_TRUE(other.verdictShowsDetails());
    EXPECT_EQ(other.gridThumbSize(), 250);
    EXPECT_EQ(other.lastUpdateCheckDate(), when);
}

// Raw values are written straight into QSettings, as a hand edit would be. Each row gives what the
// getter must return. Unreadable text, "nan" and "inf" give the default 190. -5.0 is raised to 120
// and "1e9" is lowered to 340. " 222.5 " is trimmed and read with a point, but "222,5" is not read
// at all and falls back to 190.
TEST_F(PreferencesTest, HandEditedValuesFallBackOrAreKeptInRange) {
    const struct {
        QVariant stored;
        double thumb;
    } thumbs[] = {
        {QStringLiteral("abc"), 190},   {QStringLiteral("nan"), 190},
        {QStringLiteral("inf"), 190},   {-5.0, 120},
        {QStringLiteral("1e9"), 340},   {QStringLiteral(" 222.5 "), 222.5},
        {QStringLiteral("222,5"), 190},
    };
    Preferences prefs;
    for (const auto& c : thumbs) {
        // The same prefs object is read after each write, so the getter must read the store on
        // every call rather than keep a cached value.
        QSettings().setValue(PreferenceKey::gridThumbSize, c.stored);
        EXPECT_EQ(prefs.gridThumbSize(), c.thumb) << c.stored.toString().toStdString();
    }

    // A readable true or false is kept; anything else gives the key's default.
    const struct {
        QString key;
        QVariant stored;
        bool expected;
    } bools[] = {
        {PreferenceKey::compareZoomFaces, QStringLiteral("false"), false},
        {PreferenceKey::compareZoomFaces, QStringLiteral("0"), false},
        {PreferenceKey::compareZoomFaces, QStringLiteral("talvez"), true},
        {PreferenceKey::compareZoomFaces, QStringLiteral(""), true},
        {PreferenceKey::verdictShowsDetails, QStringLiteral("talvez"), false},
        {PreferenceKey::verdictShowsDetails, 42, false},
        {PreferenceKey::verdictShowsDetails, QStringLiteral("TRUE"), true},
        {PreferenceKey::verdictShowsDetails, QStringLiteral("1"), true},
    };
    // "talvez" and "" fall back to each key's own default: true for compareZoomFaces and false for
    // verdictShowsDetails. The integer 42 is not taken as true.
    for (const auto& c : bools) {
        QSettings().setValue(c.key, c.stored);
        const bool read =
            c.key == PreferenceKey::compareZoomFaces ? prefs.compareZoomFaces() : prefs.verdictShowsDetails();
        EXPECT_EQ(read, c.expected) << c.key.toStdString() << " = " << c.stored.toString().toStdString();
    }

    // A date string that does not parse gives no value at all, rather than an invalid QDateTime.
    QSettings().setValue(PreferenceKey::updatesLastCheckDate, QStringLiteral("ontem"));
    EXPECT_FALSE(prefs.lastUpdateCheckDate().has_value());
}

// 1000 is stored as the upper bound 340. A NaN write is then ignored entirely, so the stored 340
// stays and is not reset to the default 190.
TEST_F(PreferencesTest, OutOfRangeWritesAreKeptInRangeAndNonNumbersIgnored) {
    Preferences prefs;
    prefs.setGridThumbSize(1000);
    EXPECT_EQ(prefs.gridThumbSize(), 340);
    prefs.setGridThumbSize(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(prefs.gridThumbSize(), 340);
}

// Clearing removes the key rather than storing an empty list. The second call finds nothing to
// remove and emits nothing, which is why exactly one change is counted.
TEST_F(PreferencesTest, ClearingRecentFoldersRemovesTheKey) {
    QSettings().setValue(PreferenceKey::recentFolders,
                         QStringList{QStringLiteral("/a"), QStringLiteral("/b")});
    Preferences prefs;
    QSignalSpy changed(&prefs, &Preferences::changed);
    prefs.clearRecentFolders();
    prefs.clearRecentFolders();
    EXPECT_FALSE(QSettings().contains(PreferenceKey::recentFolders));
    EXPECT_EQ(changed.count(), 1);
}

}  // namespace
