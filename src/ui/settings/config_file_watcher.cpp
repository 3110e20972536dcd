/*
 * Watches the configuration file and its folder while active. Each change notification restarts a
 * single-shot timer, so a burst of writes leads to a single comparison. When the timer fires, the
 * file is decoded and compared with the settings in effect, and changedOnDisk is emitted only if
 * they differ. Notifications count only after setActive(true). setActive(false) stops the timer
 * and drops every watched path.
 */
#include "ui/settings/config_file_watcher.h"

#include <QFile>
#include <QFileInfo>

#include "settings/analysis_store.h"
#include "settings/settings_json.h"

ConfigFileWatcher::ConfigFileWatcher(QObject* parent) : QObject(parent) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &ConfigFileWatcher::look);
    // Each notification re-adds any path the watcher dropped and restarts the timer, so the
    // comparison runs kSettleMs after the last notification. Notifications arriving while inactive
    // are ignored.
    const auto changed = [this] {
        if (!m_active) return;
        rewatch();
        m_settle.start();
    };
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
}

void ConfigFileWatcher::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    if (active) {
        rewatch();
        return;
    }
    m_settle.stop();
    // Both the file and the folder are removed, so a later setActive(true) adds them again through
    // rewatch.
    if (!m_watcher.files().isEmpty()) m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty()) m_watcher.removePaths(m_watcher.directories());
}

void ConfigFileWatcher::rewatch() {
    const QString path = AnalysisStore::configPath();
    const QString folder = QFileInfo(path).absolutePath();
    // A file replaced by a rename is dropped by the watcher: watch the new one.
    if (!m_watcher.files().contains(path) && QFileInfo::exists(path)) m_watcher.addPath(path);
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir()) m_watcher.addPath(folder);
}

void ConfigFileWatcher::look() {
    // The active check also covers a timeout already queued when watching stopped.
    if (m_active && differsFromSettingsInEffect()) Q_EMIT changedOnDisk();
}

bool ConfigFileWatcher::differsFromSettingsInEffect() {
    if (AnalysisStore::writeErrorMessage()) return false;
    QFile file(AnalysisStore::configPath());
    // A file that cannot be opened, for instance because it was deleted, counts as different.
    if (!file.open(QIODevice::ReadOnly)) return true;
    const std::optional<AnalysisSettings> onDisk = SettingsJson::decodeFile(file.readAll());
    if (!onDisk || AnalysisStore::configIsBroken()) return true;
    return !(*onDisk == AnalysisStore::currentSettingsCopy());
}
