#pragma once

// The state and the actions of the settings window, without widgets.
//
// The window edits a private copy of the settings, the draft; nothing reaches
// the file or the rest of the application until save(), which checks the
// draft against its limits, merges the eye training in effect and hands it to
// the store. Every action reports in one status line; a success text is shown
// only when the file was really written, anything else is a problem (orange).
//
// While the window is open the configuration file is watched: edits made to it
// by hand are read at once, and save() never writes over edits that it has not
// read yet. Reading them keeps the window's own edits that are not saved yet
// (the fields changed since the draft was loaded or saved); only "Recarregar"
// drops them.
//
// Main thread. The store and the desktop are not owned and outlive the presenter.

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "settings/analysis_settings.h"
#include "ui/settings/config_file_watcher.h"
#include "ui/settings/settings_row.h"
#include "ui/settings/settings_section.h"

class AnalysisStore;
class Desktop;

class SettingsPresenter : public QObject {
    Q_OBJECT
  public:
    SettingsPresenter(AnalysisStore& store, Desktop& desktop, QObject* parent = nullptr);

    AnalysisStore& store() const { return m_store; }

    // ---- state ----
    const AnalysisSettings& draft() const { return m_draft; }
    const QString& samplesText() const { return m_samplesText; }
    SettingsSection section() const { return m_section; }
    bool showAdvanced() const { return m_showAdvanced; }
    std::vector<SettingsSection> visibleSections() const;
    const std::optional<QString>& status() const { return m_status; }
    bool statusIsProblem() const { return m_statusIsProblem; }
    const std::optional<QString>& fileProblem() const { return m_fileProblem; }
    // The restore confirmation's message for the current file state.
    QString restoreMessage() const;

    // ---- editing (the draft only) ----
    void setNumber(const SettingsRow& row, double value);
    void setWholeNumber(const SettingsRow& row, std::int64_t value);
    void setToggle(const SettingsRow& row, bool value);
    void setExportMode(ExportMode mode);
    void setSamplesText(const QString& text);
    void setSection(SettingsSection section);
    // Stored in the preferences; hiding the advanced sections may move the selection to export.
    void setShowAdvanced(bool value);

    // ---- actions ----
    // The window appeared: reads the configuration file when it no longer
    // holds the settings in effect (edited by hand or broken while the window
    // was closed), then load().
    void appear();
    // The draft becomes the store's settings, the status is cleared.
    void load();
    void save();
    void restoreDefaults();
    // "Abrir JSON": reads the file again when it differs from the settings in
    // effect (seeding a missing one) and opens it in the desktop's editor; when
    // no application opens it, the status line says where the file is.
    void revealConfigFile();
    void reloadConfig();
    void eraseEyeTraining();
    void installLightroomPlugin();

    // Watch the configuration file for edits by hand (while the window is shown).
    void setWatchingConfigFile(bool watching);
    const ConfigFileWatcher& configFileWatcher() const { return m_watcher; }

  Q_SIGNALS:
    // The draft or the positions text changed (an edit, or load()).
    void draftChanged();
    void sectionChanged();
    void showAdvancedChanged();
    void statusChanged();
    void fileProblemChanged();
    // The Lightroom plugin was installed or its install failed: its caption may read otherwise.
    void lightroomStateChanged();

  private:
    // Reads the file into the store and the draft, then puts back the fields
    // edited in the window since the last load or save. Clears the status.
    void readChangesFromDisk();
    void setStatus(const std::optional<QString>& text, bool problem);
    // The failure of a write as a problem, or the success text.
    void reportWrite(const std::optional<QString>& failure, const QString& success);
    void refreshFileProblem();
    void publishSettingsInEffect();

    AnalysisStore& m_store;
    Desktop& m_desktop;
    ConfigFileWatcher m_watcher;

    AnalysisSettings m_draft;
    // What the draft was loaded from, or last saved: the base of the window's own edits.
    AnalysisSettings m_base;
    QString m_baseSamplesText;
    SettingsSection m_section = SettingsSection::export_;
    QString m_samplesText;
    std::optional<QString> m_status;
    bool m_statusIsProblem = false;
    bool m_showAdvanced = false;
    std::optional<QString> m_fileProblem;
};
