#pragma once

// The state of the windows, apart from the opened folder: which panels show,
// the lights-out level, the last zoom request to the loupe, the sidebar
// column, and the shortcut sheet and culling summary. Opening a folder only
// closes the summary (LibraryModel does it); nothing else here follows the
// folder.
//
// Thread: main thread. Every setter notifies only when the value changes
// (a loupe command always differs from the previous one: each has a fresh id).

#include <QObject>
#include <optional>

#include "library/library_model_types.h"

class WorkspaceState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showsAnalysisPanel READ showsAnalysisPanel WRITE setShowsAnalysisPanel NOTIFY
                   showsAnalysisPanelChanged)
    Q_PROPERTY(bool showsFilterBar READ showsFilterBar WRITE setShowsFilterBar NOTIFY showsFilterBarChanged)
    Q_PROPERTY(bool showsLoupeInfo READ showsLoupeInfo WRITE setShowsLoupeInfo NOTIFY showsLoupeInfoChanged)
    Q_PROPERTY(int lightsLevel READ lightsLevel WRITE setLightsLevel NOTIFY lightsLevelChanged)
    Q_PROPERTY(
        bool showingShortcuts READ showingShortcuts WRITE setShowingShortcuts NOTIFY showingShortcutsChanged)
    Q_PROPERTY(bool showingSummary READ showingSummary WRITE setShowingSummary NOTIFY showingSummaryChanged)

  public:
    explicit WorkspaceState(QObject* parent = nullptr);

    // The filter sidebar column: shown when there are photos, unless detailOnly.
    ColumnVisibility columnVisibility() const { return m_columnVisibility; }
    void setColumnVisibility(ColumnVisibility value);
    bool showsAnalysisPanel() const { return m_showsAnalysisPanel; }
    void setShowsAnalysisPanel(bool value);
    bool showsFilterBar() const { return m_showsFilterBar; }
    void setShowsFilterBar(bool value);
    bool showsLoupeInfo() const { return m_showsLoupeInfo; }
    void setShowsLoupeInfo(bool value);
    // 0 normal, 1 lights low, 2 lights out.
    int lightsLevel() const { return m_lightsLevel; }
    void setLightsLevel(int value);
    std::optional<LoupeCommand> loupeCommand() const { return m_loupeCommand; }
    void setLoupeCommand(std::optional<LoupeCommand> command);
    bool showingShortcuts() const { return m_showingShortcuts; }
    void setShowingShortcuts(bool value);
    bool showingSummary() const { return m_showingSummary; }
    void setShowingSummary(bool value);

  Q_SIGNALS:
    void columnVisibilityChanged();
    void showsAnalysisPanelChanged();
    void showsFilterBarChanged();
    void showsLoupeInfoChanged();
    void lightsLevelChanged();
    void loupeCommandChanged();
    void showingShortcutsChanged();
    void showingSummaryChanged();

  private:
    ColumnVisibility m_columnVisibility = ColumnVisibility::all;
    bool m_showsAnalysisPanel = true;
    bool m_showsFilterBar = true;
    bool m_showsLoupeInfo = false;
    int m_lightsLevel = 0;
    std::optional<LoupeCommand> m_loupeCommand;
    bool m_showingShortcuts = false;
    bool m_showingSummary = false;
};
