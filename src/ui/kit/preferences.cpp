/*
 * Each getter opens a fresh QSettings, reads one key and falls back to the key's default on a
 * missing or malformed value. Each setter first reads the current value through its getter, then
 * writes, then emits changed(key) only when the effective value differs. Reading before writing is
 * what lets that comparison see the old value.
 */
#include "ui/kit/preferences.h"

#include <QSettings>
#include <algorithm>
#include <cmath>

namespace {

// A stored boolean: a real bool, or the text an INI file keeps ("true",
// "false", "1", "0"); anything else is unreadable and gives the default.
bool readBool(const QString& key, bool fallback) {
    // An invalid QVariant means the key is missing.
    const QVariant value = QSettings().value(key);
    if (!value.isValid()) return fallback;
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) return true;
    if (text == QLatin1String("false") || text == QLatin1String("0")) return false;
    return fallback;
}

// A stored finite number, else nothing. Text is read with a decimal point.
std::optional<double> readNumber(const QString& key) {
    bool ok = false;
    const double number = QSettings().value(key).toDouble(&ok);
    // Rejects NaN and infinities, so the clamp that follows always gets a real number.
    if (!ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

double clampGridThumbSize(double value) {
    // Example: a stored 500 reads as 340, and 50 reads as 120.
    return std::clamp(value, Preferences::kGridThumbSizeMinimum, Preferences::kGridThumbSizeMaximum);
}

}  // namespace

Preferences& Preferences::shared() {
    // Heap-allocated on the first call; every later call returns the same object.
    static Preferences* instance = new Preferences;
    return *instance;
}

Preferences::Preferences(QObject* parent) : QObject(parent) {}

void Preferences::writeBool(const QString& key, bool value, bool current) {
    // Writes even an unchanged value; only the signal depends on the difference.
    QSettings().setValue(key, value);
    if (value != current) Q_EMIT changed(key);
}

void Preferences::clearRecentFolders() {
    // Checked before removing, so clearing a list that is already absent emits nothing.
    const bool had = QSettings().contains(PreferenceKey::recentFolders);
    QSettings().remove(PreferenceKey::recentFolders);
    if (had) Q_EMIT changed(PreferenceKey::recentFolders);
}

bool Preferences::verdictShowsDetails() const {
    return readBool(PreferenceKey::verdictShowsDetails, false);
}
void Preferences::setVerdictShowsDetails(bool value) {
    writeBool(PreferenceKey::verdictShowsDetails, value, verdictShowsDetails());
}

double Preferences::gridThumbSize() const {
    return clampGridThumbSize(readNumber(PreferenceKey::gridThumbSize).value_or(kGridThumbSizeDefault));
}

void Preferences::setGridThumbSize(double value) {
    // Non-finite input is ignored: no write and no signal.
    if (!std::isfinite(value)) return;
    const double current = gridThumbSize();
    // Compares clamped values: with 340 in effect, a request of 400 stores 340 and emits nothing.
    const double stored = clampGridThumbSize(value);
    QSettings().setValue(PreferenceKey::gridThumbSize, stored);
    if (stored != current) Q_EMIT changed(PreferenceKey::gridThumbSize);
}

bool Preferences::compareZoomFaces() const {
    return readBool(PreferenceKey::compareZoomFaces, true);
}
void Preferences::setCompareZoomFaces(bool value) {
    writeBool(PreferenceKey::compareZoomFaces, value, compareZoomFaces());
}

bool Preferences::settingsShowAdvanced() const {
    return readBool(PreferenceKey::settingsShowAdvanced, false);
}
void Preferences::setSettingsShowAdvanced(bool value) {
    writeBool(PreferenceKey::settingsShowAdvanced, value, settingsShowAdvanced());
}

bool Preferences::checksForUpdatesAutomatically() const {
    return readBool(PreferenceKey::updatesCheckAutomatically, false);
}
void Preferences::setChecksForUpdatesAutomatically(bool value) {
    writeBool(PreferenceKey::updatesCheckAutomatically, value, checksForUpdatesAutomatically());
}

std::optional<QDateTime> Preferences::lastUpdateCheckDate() const {
    const QVariant value = QSettings().value(PreferenceKey::updatesLastCheckDate);
    if (!value.isValid()) return std::nullopt;
    // Accepts either a stored QDateTime or ISO text with milliseconds.
    const QDateTime date = value.typeId() == QMetaType::QDateTime
                               ? value.toDateTime()
                               : QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (!date.isValid()) return std::nullopt;
    // Normalised to UTC so that the setter's comparison matches like with like.
    return date.toUTC();
}

void Preferences::setLastUpdateCheckDate(const QDateTime& date) {
    if (!date.isValid()) return;
    const std::optional<QDateTime> current = lastUpdateCheckDate();
    const QDateTime utc = date.toUTC();
    // Stored as ISO text in UTC, the form the getter parses.
    QSettings().setValue(PreferenceKey::updatesLastCheckDate, utc.toString(Qt::ISODateWithMs));
    // Emits when there was no date before or the new one differs.
    if (!current || *current != utc) Q_EMIT changed(PreferenceKey::updatesLastCheckDate);
}
