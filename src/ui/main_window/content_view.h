#pragma once

// The root of the main window: the toolbar; under it the progress and notice
// strips with their divider (while photos are listed and the filter bar
// shows), then the filter sidebar (236 px, while photos are listed and the
// column is not hidden) beside the detail area. It takes folders and image
// files dropped anywhere on it, opens the AI pre-selection sheet, shows the
// keyboard shortcuts sheet while the workspace state asks for it, and lays the
// lights-out view over the whole window it sits in (toolbar and menu bar
// included) while the lights are low or out.
//
// Plug points for the views that need the application's services:
//   - setWorkspace(w): the photo workspace takes the detail area, empty until then;
//   - setLightsOutView(w): the lights-out view replaces the plain dimming;
//   - setKeyMonitor(m): the culling keyboard layer, one application event
//     filter, installed while this view exists.
//
// Main thread; the model, the commands and the avatars outlive the view.

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "ui/main_window/ai_preselect_sheet.h"

class FilterSidebar;
class LibraryCommands;
class LibraryModel;
class LightsOverlay;
class MainToolbar;
class NoticeStrip;
class PersonAvatars;
class ProgressStrip;

class ContentView : public QWidget {
    Q_OBJECT
  public:
    struct Hooks {
        std::function<void()> openSettings;
    };

    ContentView(LibraryModel& model, LibraryCommands& commands, PersonAvatars* avatars, Hooks hooks,
                QWidget* parent = nullptr);
    ~ContentView() override;

    // ---- plug points ----
    // Takes `workspace` as the only content of the detail area (ownership passes here).
    void setWorkspace(QWidget* workspace);
    QWidget* workspace() const { return m_workspace; }
    void setLightsOutView(QWidget* view);
    void setKeyMonitor(QObject* monitor);

    // Opens the AI pre-selection sheet, made anew with the stored options.
    void openAIPreselect();
    AIPreselectSheet* aiPreselectSheet() const { return m_aiSheet; }
    QDialog* shortcutsSheet() const { return m_shortcutsSheet; }

    // Which parts are laid out (tests).
    bool showsTopStrips() const;
    bool showsSidebar() const;
    bool showsLightsOut() const;
    // The layer lights-out is drawn in: a child of the window, not of this view.
    QWidget* lightsLayer() const;

    MainToolbar* toolbar() const { return m_toolbar; }
    ProgressStrip* progressStrip() const { return m_progress; }
    NoticeStrip* noticeStrip() const { return m_notices; }
    FilterSidebar* sidebar() const { return m_sidebar; }

    void refresh();

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void refreshLights();
    void refreshShortcuts();

    LibraryModel& m_model;
    MainToolbar* m_toolbar;
    QWidget* m_strips;
    ProgressStrip* m_progress;
    NoticeStrip* m_notices;
    QWidget* m_sidebarColumn;
    FilterSidebar* m_sidebar;
    QWidget* m_detail;
    QWidget* m_workspace = nullptr;
    QPointer<LightsOverlay> m_lights;
    QPointer<AIPreselectSheet> m_aiSheet;
    QPointer<QDialog> m_shortcutsSheet;
    QPointer<QObject> m_keyMonitor;
};
