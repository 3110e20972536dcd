#pragma once

// The user's key-value preferences (QSettings, organization and application
// "Vantelio"), one typed accessor per key, and one signal saying which key
// changed. Setters write at once and announce a change only when the value
// really changes.
//
// Values come from a file the user may edit, so every getter copes with a
// missing key, a wrong type or a value out of range: it gives the key's default
// (or the nearest value in range where a range is defined) and never fails.
//
// "recentFolders" is read and written by the library model, which announces
// its own changes through its own signals; changed() covers only writes made
// through this object.
//
// One object per process (shared()); main thread only.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

namespace PreferenceKey {
inline const QString recentFolders = QStringLiteral("recentFolders");
inline const QString verdictShowsDetails = QStringLiteral("verdictShowsDetails");
inline const QString gridThumbSize = QStringLiteral("gridThumbSize");
inline const QString compareZoomFaces = QStringLiteral("compareZoomFaces");
inline const QString settingsShowAdvanced = QStringLiteral("settings.showAdvanced");
inline const QString updatesCheckAutomatically = QStringLiteral("updates.checkAutomatically");
inline const QString updatesLastCheckDate = QStringLiteral("updates.lastCheckDate");
}  // namespace PreferenceKey

class Preferences : public QObject {
    Q_OBJECT
  public:
    // The process-wide preferences, created on first use.
    static Preferences& shared();

    explicit Preferences(QObject* parent = nullptr);

    // Removes the recently opened folders, so the next launch starts with an
    // empty list too.
    void clearRecentFolders();

    // The verdict panel's "Detalhes técnicos" section is open (default false).
    bool verdictShowsDetails() const;
    void setVerdictShowsDetails(bool value);

    // The grid's minimum column width (default 190), kept within 120…340.
    static constexpr double kGridThumbSizeDefault = 190;
    static constexpr double kGridThumbSizeMinimum = 120;
    static constexpr double kGridThumbSizeMaximum = 340;
    double gridThumbSize() const;
    void setGridThumbSize(double value);

    // The compare view shows its focus crops (default true).
    bool compareZoomFaces() const;
    void setCompareZoomFaces(bool value);

    // The settings window offers all its sections (default false).
    bool settingsShowAdvanced() const;
    void setSettingsShowAdvanced(bool value);

    // The update service checks once a day by itself (default false).
    bool checksForUpdatesAutomatically() const;
    void setChecksForUpdatesAutomatically(bool value);

    // When the update service last finished a check; none before the first.
    std::optional<QDateTime> lastUpdateCheckDate() const;
    void setLastUpdateCheckDate(const QDateTime& date);

  Q_SIGNALS:
    void changed(const QString& key);

  private:
    void writeBool(const QString& key, bool value, bool current);
};
