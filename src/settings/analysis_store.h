#pragma once

// The configuration file "AnalysisConfig.json" and the one settings value the
// whole process uses.
//
// Two views of the settings in effect:
//  - the process-wide snapshot (`currentSettings`), guarded by one
//    non-recursive mutex (`settingsLock`); any thread reads it through read()
//    or currentSettingsCopy(), copying what it needs out and computing only
//    after the lock is released;
//  - the observable `settings` property of the single AnalysisStore object,
//    read and set on the main thread by the windows.
//
// The file operations (reload, save, restoreDefaults) run on the main thread.

#include <QObject>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "settings/analysis_settings.h"

class AnalysisStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(AnalysisSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)

  public:
    // The single store, created on first use (main thread) with a copy of the snapshot.
    static AnalysisStore& shared();

    // Main thread. Setting a value equal to the stored one notifies no one.
    const AnalysisSettings& settings() const { return m_settings; }
    void setSettings(const AnalysisSettings& settings);

    // ---- process-wide snapshot (any thread) ----

    // Runs f(const AnalysisSettings&) on the snapshot under settingsLock and
    // returns its result by value. f must only copy fields out: it must not
    // call into other code, wait or take another lock.
    //   AnalysisStore::read([](const AnalysisSettings& s) { return s.closedEyes.closedEAR; })
    template <class F>
    static auto read(F&& f) -> std::decay_t<std::invoke_result_t<F, const AnalysisSettings&>> {
        std::lock_guard<std::mutex> lock(settingsLock());
        return std::invoke(std::forward<F>(f), std::as_const(currentSettingsUnlocked()));
    }
    // The whole snapshot, copied under the lock.
    static AnalysisSettings currentSettingsCopy();
    // The error text recorded by the last apply (under the lock).
    static std::optional<QString> lastError();
    // Whether the configuration file exists but cannot be used (under the lock).
    static bool configIsBroken();

    // The sole writer of the snapshot: replaces the settings in effect, the error
    // text and the broken flag under the lock, then hands the settings to the
    // shared store on the main thread without waiting. Tests of other layers use
    // it to put thresholds into effect.
    static void apply(const AnalysisSettings& settings,
                      const std::optional<QString>& errorText = std::nullopt, bool broken = false);

    // ---- configuration file (main thread) ----

    // <generic data location>/Vantelio/AnalysisConfig.json
    static QString configPath();
    // Creates the folder, seeds a missing file (from the bundled resource, else
    // the defaults), reads, decodes and migrates the file, and applies the outcome.
    // A file that exists but cannot be used puts the defaults into effect and
    // marks the store broken; the file is never touched then. Never throws.
    static void reload();
    // Writes the settings atomically (pretty, sorted keys). Returns the error
    // description on failure (the file then keeps its previous content).
    [[nodiscard]] static std::optional<QString> write(const AnalysisSettings& settings);
    // Writes and applies the settings unless the file is broken, then copies the
    // settings in effect into `store`. Returns nothing when the settings were
    // stored, otherwise the pt-BR text to show the user (broken file: nothing was
    // written or applied; failed write: the settings are in effect but not stored).
    [[nodiscard]] static std::optional<QString> save(const AnalysisSettings& settings, AnalysisStore& store);
    // Writes and applies the defaults, keeping the eye training of a healthy
    // configuration; a broken file is first copied aside beside it. Returns
    // nothing on success, otherwise the pt-BR text to show the user. When the
    // broken file cannot be copied aside nothing is written or applied.
    [[nodiscard]] static std::optional<QString> restoreDefaults();
    // Copies the broken file to "AnalysisConfig com erro <date time>.json" beside
    // it, never over an existing file. Returns whether a copy was made.
    static bool setAsideBrokenFile();
    // The pt-BR explanation while the file is broken; nothing otherwise.
    static std::optional<QString> configErrorMessage();
    // The pt-BR explanation when the last write of the configuration failed while
    // the file is not broken; nothing otherwise.
    static std::optional<QString> writeErrorMessage();
    // What the user is told about the file: the broken file's explanation, else
    // the failed write's, else nothing.
    static std::optional<QString> fileNotice();

  Q_SIGNALS:
    void settingsChanged();
    // An apply was handed to the store (main thread, after settingsChanged when
    // the settings changed): fileNotice() may read otherwise than before.
    void applied();

  private:
    AnalysisStore();

    static std::mutex& settingsLock();
    // Only with settingsLock held.
    static AnalysisSettings& currentSettingsUnlocked();

    // Main thread: publishes the snapshot as it is now.
    void publish();

    AnalysisSettings m_settings;
};
