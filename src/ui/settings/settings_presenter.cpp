/*
 * Keeps an editable copy of the analysis settings (the draft) plus the measuring positions as
 * text. Alongside it, m_base holds the state last loaded or saved, so edits made on disk can be
 * merged with the user's own. The setters called by the widgets emit draftChanged only on a real
 * change. Save, restore and reload go through AnalysisStore, then copy the settings in effect into
 * m_store and reload the draft from it. Status text and file problems are held here and announced
 * by signals.
 */
#include "ui/settings/settings_presenter.h"

#include <QPointer>

#include "analysis/analysis_cache.h"
#include "commands/lightroom_plugin.h"
#include "platform/desktop/desktop.h"
#include "settings/analysis_store.h"
#include "ui/kit/preferences.h"
#include "ui/settings/settings_texts.h"

// The draft starts from defaults until load replaces it with the store's settings; the advanced
// switch comes from saved preferences.
SettingsPresenter::SettingsPresenter(AnalysisStore& store, Desktop& desktop, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_desktop(desktop),
      m_draft(AnalysisSettings::defaults()),
      m_showAdvanced(Preferences::shared().settingsShowAdvanced()),
      m_fileProblem(AnalysisStore::configErrorMessage()) {
    // Changes made by others are read in with the user's edits kept. The reloaded notice appears
    // only when the file has no problem.
    connect(&m_watcher, &ConfigFileWatcher::changedOnDisk, this, [this] {
        readChangesFromDisk();
        if (!m_fileProblem) setStatus(SettingsTexts::reloaded(), false);
    });
}

std::vector<SettingsSection> SettingsPresenter::visibleSections() const {
    return SettingsSections::visible(m_showAdvanced);
}

QString SettingsPresenter::restoreMessage() const {
    return SettingsTexts::restoreMessage(m_fileProblem.has_value());
}

// ---- editing ----

void SettingsPresenter::setNumber(const SettingsRow& row, double value) {
    // A row without an accessor of this kind is ignored; the accessor returns a pointer into
    // m_draft.
    if (!row.number) return;
    double& field = *row.number(m_draft);
    // An equal value emits nothing, so a refresh that shows the same value again does not loop
    // back here.
    if (field == value) return;
    field = value;
    Q_EMIT draftChanged();
}

void SettingsPresenter::setWholeNumber(const SettingsRow& row, std::int64_t value) {
    if (!row.wholeNumber) return;
    std::int64_t& field = *row.wholeNumber(m_draft);
    if (field == value) return;
    field = value;
    Q_EMIT draftChanged();
}

void SettingsPresenter::setToggle(const SettingsRow& row, bool value) {
    if (!row.toggle) return;
    bool& field = *row.toggle(m_draft);
    if (field == value) return;
    field = value;
    Q_EMIT draftChanged();
}

void SettingsPresenter::setExportMode(ExportMode mode) {
    if (m_draft.export_.mode == mode) return;
    m_draft.export_.mode = mode;
    Q_EMIT draftChanged();
}

void SettingsPresenter::setSamplesText(const QString& text) {
    if (m_samplesText == text) return;
    m_samplesText = text;
    Q_EMIT draftChanged();
}

void SettingsPresenter::setSection(SettingsSection section) {
    if (m_section == section) return;
    m_section = section;
    Q_EMIT sectionChanged();
}

void SettingsPresenter::setShowAdvanced(bool value) {
    if (m_showAdvanced == value) return;
    m_showAdvanced = value;
    Preferences::shared().setSettingsShowAdvanced(value);
    Q_EMIT showAdvancedChanged();
    // Turning the switch off may hide the current section. afterAdvancedChanged picks the section
    // to show, and setSection signals only if it differs.
    setSection(SettingsSections::afterAdvancedChanged(m_section, value));
}

// ---- actions ----

void SettingsPresenter::setStatus(const std::optional<QString>& text, bool problem) {
    if (m_status == text && m_statusIsProblem == problem) return;
    m_status = text;
    m_statusIsProblem = problem;
    Q_EMIT statusChanged();
}

void SettingsPresenter::reportWrite(const std::optional<QString>& failure, const QString& success) {
    if (failure)
        setStatus(*failure, true);
    else
        setStatus(success, false);
}

void SettingsPresenter::refreshFileProblem() {
    const std::optional<QString> problem = AnalysisStore::configErrorMessage();
    if (problem == m_fileProblem) return;
    m_fileProblem = problem;
    Q_EMIT fileProblemChanged();
}

void SettingsPresenter::publishSettingsInEffect() {
    // Copies the settings AnalysisStore has in effect into m_store, which load then reads.
    m_store.setSettings(AnalysisStore::currentSettingsCopy());
}

void SettingsPresenter::appear() {
    // Reads the file again only when it no longer matches what is in effect. The draft is then
    // loaded either way, which drops unsaved edits and the status.
    if (ConfigFileWatcher::differsFromSettingsInEffect()) {
        AnalysisStore::reload();
        publishSettingsInEffect();
    }
    load();
}

// Resets the base and the draft together, so no row counts as edited afterwards.
void SettingsPresenter::load() {
    m_draft = m_store.settings();
    m_samplesText = ClosedEyesSettings::verticalSamplesText(m_draft.closedEyes.verticalSamples);
    m_base = m_draft;
    m_baseSamplesText = m_samplesText;
    Q_EMIT draftChanged();
    setStatus(std::nullopt, false);
    refreshFileProblem();
}

void SettingsPresenter::save() {
    // A file with a problem is not overwritten from here.
    if (AnalysisStore::configErrorMessage()) {
        refreshFileProblem();
        setStatus(SettingsTexts::brokenFileRefusal(), true);
        return;
    }
    // Edits made by hand and not read yet win over the draft: read them and let
    // the user look before saving again.
    if (ConfigFileWatcher::differsFromSettingsInEffect()) {
        readChangesFromDisk();
        setStatus(m_fileProblem ? SettingsTexts::brokenFileRefusal() : SettingsTexts::changedOnDiskRefusal(),
                  true);
        return;
    }

    // Parsing and validation work on a copy, so a refused save leaves the draft and the typed
    // positions as they were.
    AnalysisSettings copy = m_draft;
    const std::optional<std::vector<double>> samples =
        ClosedEyesSettings::parseVerticalSamples(m_samplesText);
    if (!samples) {
        setStatus(SettingsTexts::samplesRefusal(), true);
        return;
    }
    copy.closedEyes.verticalSamples = *samples;
    const std::vector<QString> problems = AnalysisSettings::validationErrors(copy);
    if (!problems.empty()) {
        setStatus(SettingsTexts::validationRefusal(problems), true);
        return;
    }

    // The eye training in effect: lessons taught while the window was open survive.
    const ClosedEyesSettings& current = m_store.settings().closedEyes;
    // The lessons, overrides and learned threshold come from the store, not the draft. Saving a
    // draft loaded earlier would otherwise drop lessons recorded since then.
    copy.closedEyes.lessons = current.lessons;
    copy.closedEyes.overrides = current.overrides;
    copy.closedEyes.learnedClosedEAR = current.learnedClosedEAR;

    // The digests are compared before the save replaces m_store's settings, so the message can say
    // whether analysis results change.
    const bool changesAnalysis =
        AnalysisCache::settingsDigest(copy) != AnalysisCache::settingsDigest(m_store.settings());
    const std::optional<QString> failure = AnalysisStore::save(copy, m_store);
    // The draft and base take the saved copy whether or not the write failed; a failure shows as a
    // problem status.
    m_draft = copy;
    m_base = copy;
    m_baseSamplesText = m_samplesText;
    Q_EMIT draftChanged();
    reportWrite(failure, SettingsTexts::saved(changesAnalysis));
}

void SettingsPresenter::restoreDefaults() {
    const std::optional<QString> failure = AnalysisStore::restoreDefaults();
    // The settings are published and loaded even when the write fails, so the window shows what
    // AnalysisStore holds in effect.
    publishSettingsInEffect();
    load();
    reportWrite(failure, SettingsTexts::restored());
}

void SettingsPresenter::revealConfigFile() {
    // Outside edits not yet read are merged before the file opens. The status is saved and put
    // back because load clears it.
    if (ConfigFileWatcher::differsFromSettingsInEffect()) {
        const std::optional<QString> status = m_status;
        const bool problem = m_statusIsProblem;
        readChangesFromDisk();
        setStatus(status, problem);
    }
    const QString path = AnalysisStore::configPath();
    // The callback may run after this presenter is gone, so the QPointer guards it. Only a failure
    // to open sets a status.
    m_desktop.openWithDefaultApp(path, [self = QPointer<SettingsPresenter>(this), path](bool opened) {
        if (self && !opened) self->setStatus(SettingsTexts::noJsonApplication(path), true);
    });
    refreshFileProblem();
}

// Merges three states: what the user typed (edited), what was last loaded (base) and the reloaded
// file. Each value the user changed from base is put back over the file's value, and untouched
// values take the file's. For example, if a number row went from 0,20 to 0,25 here while another
// row changed on disk, the draft ends with 0,25 and the other row's value from disk.
void SettingsPresenter::readChangesFromDisk() {
    const AnalysisSettings edited = m_draft;
    const QString editedSamples = m_samplesText;
    const AnalysisSettings base = m_base;
    const QString baseSamples = m_baseSamplesText;
    AnalysisStore::reload();
    publishSettingsInEffect();
    // load makes the file's values the new base, so the rows restored below count as unsaved
    // edits.
    load();
    if (m_fileProblem) return;  // nothing can be saved: the window shows what is in effect

    for (const SettingsRow& row : SettingsRows::all()) {
        if (row.number && row.numericValue(edited) != row.numericValue(base))
            *row.number(m_draft) = row.numericValue(edited);
        if (row.wholeNumber && row.wholeValue(edited) != row.wholeValue(base))
            *row.wholeNumber(m_draft) = row.wholeValue(edited);
        if (row.toggle && row.toggleValue(edited) != row.toggleValue(base))
            *row.toggle(m_draft) = row.toggleValue(edited);
    }
    if (edited.export_.mode != base.export_.mode) m_draft.export_.mode = edited.export_.mode;
    if (editedSamples != baseSamples) m_samplesText = editedSamples;
    Q_EMIT draftChanged();
}

void SettingsPresenter::reloadConfig() {
    AnalysisStore::reload();
    publishSettingsInEffect();
    load();
    if (!m_fileProblem) setStatus(SettingsTexts::reloaded(), false);
}

void SettingsPresenter::eraseEyeTraining() {
    // A file with a problem is left untouched.
    if (AnalysisStore::configErrorMessage()) return;
    // Starts from the store's settings, not the draft, so pending edits are not saved; the load
    // afterwards discards them.
    AnalysisSettings settings = m_store.settings();
    settings.closedEyes.lessons.clear();
    settings.closedEyes.overrides.clear();
    settings.closedEyes.learnedClosedEAR.reset();
    const std::optional<QString> failure = AnalysisStore::save(settings, m_store);
    load();
    reportWrite(failure, SettingsTexts::trainingErased());
}

void SettingsPresenter::installLightroomPlugin() {
    const Transfer<QString> result = LightroomHandoff::installPlugin();
    if (result.ok())
        setStatus(SettingsTexts::pluginInstalled(), false);
    else
        setStatus(result.error(), true);
    // Emitted on success and failure alike, so the views check again whether the plugin is
    // installed.
    Q_EMIT lightroomStateChanged();
}

void SettingsPresenter::setWatchingConfigFile(bool watching) {
    m_watcher.setActive(watching);
}
