#pragma once

// The settings window: the list of sections with the advanced switch on the
// left; on the right the header with the file actions and "Salvar", the banner
// shown while the configuration file cannot be read, the form of the selected
// section and the status line. The state and the actions are the presenter's;
// this widget shows them and asks for the confirmations.
//
// Each time the window is shown it reads the configuration file when it
// changed while the window was closed, loads the settings in effect into its
// draft (unsaved edits do not survive closing it) and watches the file for
// edits by hand until it is hidden. Main thread.

#include <QPointer>
#include <QWidget>

class AnalysisStore;
class Desktop;
class QLabel;
class QScrollArea;
class QListWidget;
class QMessageBox;
class QPushButton;
class QShortcut;
class SettingsForm;
class SettingsPresenter;
class ToggleSwitch;
class UpdateOptions;

class SettingsView : public QWidget {
    Q_OBJECT
  public:
    // `store`, `desktop` and `updates` are not owned and outlive the view.
    SettingsView(AnalysisStore& store, Desktop& desktop, UpdateOptions& updates, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsPresenter& presenter() const { return *m_presenter; }

    // Shows the window, or brings it to the front when it is already shown.
    void showAndRaise();

    static constexpr int kMinimumWidth = 840;
    static constexpr int kMinimumHeight = 560;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* buildSidebar();
    QWidget* buildDetail();
    QWidget* buildHeader();
    QWidget* buildBanner();
    void refreshSidebar();
    void refreshHeader();
    void refreshStatus();
    void save();
    void confirmRestore();
    // The open restore confirmation follows the file's state: its message
    // changes when the file breaks or is mended while it is open.
    void refreshRestoreConfirmation();
    void confirmEraseTraining();

    SettingsPresenter* m_presenter;
    UpdateOptions& m_updates;

    QListWidget* m_sections = nullptr;
    ToggleSwitch* m_advanced = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_openJson = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_save = nullptr;
    QShortcut* m_saveShortcut = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    SettingsForm* m_form = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_statusBar = nullptr;
    QLabel* m_status = nullptr;
    QPointer<QMessageBox> m_confirmation;  // the one confirmation open, if any
    QPointer<QMessageBox> m_restoreConfirmation;
    bool m_fillingSections = false;
};
