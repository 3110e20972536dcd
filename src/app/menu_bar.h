#pragma once

// The application's menu bar, built from the command table (MenuCommands):
// every item calls one model, command or store operation. Enabled states and
// the automatic-advance toggle are refreshed when a menu is about to show and,
// coalesced into one pass per event-loop turn, after the model changes, so key
// sequences of disabled items do nothing. Main thread; everything it is given
// outlives it.

#include <QHash>
#include <QObject>
#include <functional>
#include <vector>

#include "app/menu_commands.h"

class AppUpdater;
class Desktop;
class LibraryCommands;
class LibraryModel;
class QAction;
class QMenu;
class QMenuBar;

class MenuBar final : public QObject {
    Q_OBJECT
  public:
    struct Hooks {
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    MenuBar(QMenuBar& bar, LibraryModel& model, LibraryCommands& commands, Desktop& desktop,
            AppUpdater& updater, Hooks hooks, QObject* parent = nullptr);

    // Reads the model now and sets every item's enabled state.
    void refresh();

    // The action of a command in the table (the first when several share it), for tests.
    QAction* action(MenuCommand command) const;
    QMenu* recentMenu() const { return m_recent; }
    const std::vector<QAction*>& actions() const { return m_actions; }

    // The mark-and-advance steps of the Foto menu: the photo to move to is
    // asked before the change, the change goes to the selected photo, then the
    // selection moves when there was such a photo.
    static void applyMarkAction(LibraryModel& model,
                                const std::function<void(LibraryModel&, const QSet<QUuid>&)>& change);

  private:
    void build(QMenu* into, const std::vector<MenuItem>& items);
    void run(const MenuItem& item, bool checked);
    void rebuildRecent();
    void scheduleRefresh();

    QMenuBar& m_bar;
    LibraryModel& m_model;
    LibraryCommands& m_commands;
    Desktop& m_desktop;
    AppUpdater& m_updater;
    Hooks m_hooks;
    std::vector<QAction*> m_actions;
    QHash<QAction*, MenuCommand> m_commandOf;
    QMenu* m_recent = nullptr;
    bool m_refreshScheduled = false;
};
