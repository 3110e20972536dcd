/*
 * Adapts AppUpdater to the settings window's UpdateOptions. Each getter reads from the updater or
 * its controller, and both updater signals are relayed as changed so the window refreshes.
 */
#include "app/app_update_options.h"

#include "app/app_updater.h"

AppUpdateOptions::AppUpdateOptions(AppUpdater& updater, QObject* parent)
    : UpdateOptions(parent), m_updater(updater) {
    connect(&updater, &AppUpdater::changed, this, &UpdateOptions::changed);
    connect(&updater, &AppUpdater::canCheckForUpdatesChanged, this, &UpdateOptions::changed);
}

bool AppUpdateOptions::isConfigured() const {
    return m_updater.isConfigured();
}

bool AppUpdateOptions::canCheckForUpdates() const {
    return m_updater.canCheckForUpdates();
}

bool AppUpdateOptions::checksAutomatically() const {
    return m_updater.controller().automaticallyChecksForUpdates();
}

void AppUpdateOptions::setChecksAutomatically(bool value) {
    // The switch is set on the controller directly, so notifyChanged emits the updater's changed,
    // which the constructor relays.
    m_updater.controller().setAutomaticallyChecksForUpdates(value);
    m_updater.notifyChanged();
}

std::optional<QDateTime> AppUpdateOptions::lastCheckDate() const {
    return m_updater.controller().lastUpdateCheckDate();
}

void AppUpdateOptions::checkForUpdatesNow() {
    m_updater.checkForUpdates();
}
