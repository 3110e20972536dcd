#pragma once

// The form of the section "Pré-seleção": installing the Lightroom Classic
// plugin, the four export and hand-off switches, copy or move, and the update
// options. The switches and the mode edit the draft; the plugin install and the
// update options act at once.
//
// The plugin and Lightroom captions and the update controls show the outside
// state as it is each time the section is refreshed. Main thread.

#include <QWidget>

#include "ui/settings/settings_row_widgets.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class SettingsPresenter;
class ToggleSwitch;
class UpdateOptions;

class ExportSection : public QWidget {
    Q_OBJECT
  public:
    ExportSection(SettingsPresenter& presenter, UpdateOptions& updates, QWidget* parent = nullptr);

    // Reads the draft, the plugin and Lightroom state and the update options again.
    void refresh();

  private:
    void addUpdateOptions();

    SettingsPresenter& m_presenter;
    UpdateOptions& m_updates;
    SettingsRowWidgets::Refreshers m_refreshers;

    QLabel* m_pluginCaption = nullptr;
    QLabel* m_lightroomMissing = nullptr;
    QButtonGroup* m_mode = nullptr;
    QLabel* m_modeCaption = nullptr;
    ToggleSwitch* m_automaticChecks = nullptr;
    QPushButton* m_checkNow = nullptr;
    QLabel* m_lastCheck = nullptr;
};
