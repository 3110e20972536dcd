/*
 * Implements the update service's settings store by forwarding each getter and setter straight to
 * the shared Preferences object, with no state of its own.
 */
#include "app/preferences_update_settings.h"

#include "ui/kit/preferences.h"

bool PreferencesUpdateSettings::checksAutomatically() const {
    return Preferences::shared().checksForUpdatesAutomatically();
}

void PreferencesUpdateSettings::setChecksAutomatically(bool value) {
    Preferences::shared().setChecksForUpdatesAutomatically(value);
}

std::optional<QDateTime> PreferencesUpdateSettings::lastCheckDate() const {
    return Preferences::shared().lastUpdateCheckDate();
}

void PreferencesUpdateSettings::setLastCheckDate(const QDateTime& date) {
    Preferences::shared().setLastUpdateCheckDate(date);
}
