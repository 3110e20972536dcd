#pragma once

// Notices edits made to "AnalysisConfig.json" outside the application while
// the settings window is open. It watches the file and its folder (editors
// often replace the file by renaming a new one over it) and, after the writes
// have settled, says so when the file no longer holds the settings in effect.
// The application's own writes (a save from this window, an eye lesson from
// the main window) leave the file equal to the settings in effect and are not
// reported.
//
// Main thread.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class ConfigFileWatcher : public QObject {
    Q_OBJECT
  public:
    explicit ConfigFileWatcher(QObject* parent = nullptr);

    // Starts or stops watching AnalysisStore::configPath().
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Whether a change was noticed and the watcher waits for the writes to settle.
    bool isSettling() const { return m_settle.isActive(); }

    // Whether the file differs from the settings in effect: it cannot be read or
    // decoded, it decodes to other settings, or it decodes while the store holds
    // it broken. A configuration whose last write failed is not compared (the
    // settings in effect are knowingly not on disk). Reads the file; blocking.
    static bool differsFromSettingsInEffect();

    // How long the watcher waits after the last change before it looks.
    static constexpr int kSettleMs = 250;

  Q_SIGNALS:
    // The file was changed by someone else.
    void changedOnDisk();

  private:
    void rewatch();
    void look();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    bool m_active = false;
};
