/*
 * Builds the Qt menus from the MenuCommands table and runs each chosen item against the library
 * model, its commands, the desktop, the updater or the analysis store. The constructor walks the
 * table once through build, which records every action in m_actions and its command in
 * m_commandOf. refresh later walks those same actions to set enabled and checked states from one
 * CommandState snapshot. Model signals go through scheduleRefresh, so a burst of changes costs one
 * refresh on the next event-loop turn. The recent-folders submenu is held apart in m_recent and
 * rebuilt whenever the model's list changes.
 */
#include "app/menu_bar.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include "app/app_updater.h"
#include "commands/file_reveal.h"
#include "commands/library_commands.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "library/workspace_state.h"
#include "platform/desktop/desktop.h"
#include "settings/analysis_store.h"
#include "ui/kit/preferences.h"

namespace {

// Reads only the export mode from the shared settings; refresh passes it to CommandState::of
// together with the model.
ExportMode currentExportMode() {
    return AnalysisStore::read([](const AnalysisSettings& s) { return s.export_.mode; });
}

// Runs a configuration action and hands the settings in effect to the store
// at once. A failure the action reports is told: nothing was stored.
void applyConfigAction(const std::function<std::optional<QString>()>& action) {
    const std::optional<QString> failure = action();
    // Runs whether or not the action reported a failure, so the store receives the settings in
    // effect in both cases.
    AnalysisStore::shared().setSettings(AnalysisStore::currentSettingsCopy());
    // The warning is modal and has no parent window; it appears only after the store already holds
    // the settings.
    if (failure) QMessageBox::warning(nullptr, QStringLiteral("Vantelio"), *failure);
}

}  // namespace

MenuBar::MenuBar(QMenuBar& bar, LibraryModel& model, LibraryCommands& commands, Desktop& desktop,
                 AppUpdater& updater, Hooks hooks, QObject* parent)
    : QObject(parent),
      m_bar(bar),
      m_model(model),
      m_commands(commands),
      m_desktop(desktop),
      m_updater(updater),
      m_hooks(std::move(hooks)) {
    // Each top-level menu refreshes itself right before it opens, so its items' states are current
    // even when no model signal came since the last pass.
    for (const Menu& menu : MenuCommands::menuBar(updater.menuHelpText())) {
        QMenu* qmenu = bar.addMenu(menu.title);
        qmenu->setToolTipsVisible(true);
        connect(qmenu, &QMenu::aboutToShow, this, &MenuBar::refresh);
        build(qmenu, menu.items);
    }

    // Each of these model changes can alter an enabled or checked state; they are coalesced
    // through scheduleRefresh rather than refreshing once per signal.
    for (auto signal :
         {&LibraryModel::itemsChanged, &LibraryModel::isExportingChanged, &LibraryModel::canUndoChanged,
          &LibraryModel::selectionChanged, &LibraryModel::filterChanged,
          &LibraryModel::selectedPersonIDChanged, &LibraryModel::autoAdvanceChanged})
        connect(&model, signal, this, &MenuBar::scheduleRefresh);
    // A change to the recent list alters the submenu's entries, not just their states, so it
    // rebuilds the submenu, which then schedules a refresh itself.
    connect(&model, &LibraryModel::recentFoldersChanged, this, &MenuBar::rebuildRecent);
    connect(&updater, &AppUpdater::canCheckForUpdatesChanged, this, &MenuBar::refresh);
    // rebuildRecent needs m_recent, which build sets above for the recentFolders item, so it must
    // come after the loop.
    rebuildRecent();
    refresh();
}

void MenuBar::build(QMenu* into, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.isSeparator()) {
            into->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        // The recentFolders item has no submenu rows in the table, yet it still becomes a submenu,
        // which rebuildRecent fills later.
        if (!item.submenu.empty() || item.command == MenuCommand::recentFolders) {
            QMenu* sub = into->addMenu(item.title);
            sub->setToolTipsVisible(true);
            action = sub->menuAction();
            if (item.command == MenuCommand::recentFolders) m_recent = sub;
            build(sub, item.submenu);
        } else {
            action = into->addAction(item.title);
            // Keys are read as portable text, e.g. "Ctrl+Shift+E", so they map to the platform's
            // own modifiers.
            if (!item.keys.isEmpty())
                action->setShortcut(QKeySequence(item.keys, QKeySequence::PortableText));
            action->setCheckable(item.isToggle());
            // The item is captured by value, so run still has its rating or colour label after the
            // temporary table from the constructor is gone.
            connect(action, &QAction::triggered, this, [this, item](bool checked) { run(item, checked); });
        }
        if (!item.help.isEmpty()) {
            action->setToolTip(item.help);
            action->setStatusTip(item.help);
        }
        // Submenu actions are recorded too, so refresh also enables or disables a whole submenu
        // such as Abrir recente. Separators never reach this point, so *item.command always holds
        // a value.
        m_actions.push_back(action);
        m_commandOf.insert(action, *item.command);
    }
}

// A linear scan in table order, so the first action built for a command wins; toggleColorLabel,
// for instance, has one row per label plus Nenhum.
QAction* MenuBar::action(MenuCommand command) const {
    for (QAction* action : m_actions)
        if (m_commandOf.value(action) == command) return action;
    return nullptr;
}

void MenuBar::scheduleRefresh() {
    // The flag holds a burst of signals, say seven model changes in one turn, to a single queued
    // refresh.
    if (m_refreshScheduled) return;
    m_refreshScheduled = true;
    // With this as the context object, the queued call is dropped if the menu bar is gone by then.
    // A direct refresh in the meantime clears the flag, and the queued call then does nothing.
    QTimer::singleShot(0, this, [this] {
        if (m_refreshScheduled) refresh();
    });
}

void MenuBar::refresh() {
    // The flag is cleared first, so a change that arrives after this pass schedules a new one.
    m_refreshScheduled = false;
    // One snapshot of the model serves every action in the pass.
    const CommandState state = CommandState::of(m_model, currentExportMode());
    const bool canCheck = m_updater.canCheckForUpdates();
    for (QAction* action : m_actions) {
        const MenuCommand command = m_commandOf.value(action);
        action->setEnabled(MenuCommands::isEnabled(command, state, canCheck));
        // Only the autoAdvance action is checkable; its check mark follows the model, so a change
        // made outside the menu shows here as well.
        if (command == MenuCommand::autoAdvance) action->setChecked(state.autoAdvance);
    }
}

void MenuBar::rebuildRecent() {
    // Clearing removes the old entries. They were never added to m_actions, so refresh never
    // touches them.
    m_recent->clear();
    const QList<QUrl>& folders = m_model.recentFolders();
    for (const QUrl& folder : folders) {
        // Each entry shows the folder's last path component, with the full native path as its
        // tooltip; the URL is captured by value for the click.
        QAction* entry = m_recent->addAction(FileUrl::lastPathComponent(folder));
        entry->setToolTip(QDir::toNativeSeparators(FileUrl::path(folder)));
        connect(entry, &QAction::triggered, this,
                [this, folder] { m_commands.folders().openRecentFolder(folder); });
    }
    // The clear item appears only when there is something to clear. It empties both the saved
    // preference and the model's list.
    if (!folders.isEmpty()) {
        m_recent->addSeparator();
        QAction* clear = m_recent->addAction(QStringLiteral("Limpar menu"));
        connect(clear, &QAction::triggered, this, [this] {
            Preferences::shared().clearRecentFolders();
            m_model.setRecentFolders({});
        });
    }
    // The submenu's own enabled state depends on hasRecentFolders, so a refresh follows every
    // rebuild.
    scheduleRefresh();
}

void MenuBar::applyMarkAction(LibraryModel& model,
                              const std::function<void(LibraryModel&, const QSet<QUuid>&)>& change) {
    const std::optional<QUuid> next = model.nextAfterMark(false);
    change(model, model.selectedIDs());
    // When nextAfterMark returned nothing, the selection is left where it is.
    if (next) model.setSelection(*next);
}

void MenuBar::run(const MenuItem& item, bool checked) {
    using C = MenuCommand;
    LibraryModel& model = m_model;
    WorkspaceState& workspace = model.workspace();
    // The mark cases only supply their change; the helper applies it to the selected IDs and then
    // advances the selection.
    auto mark = [&model](auto change) { applyMarkAction(model, change); };
    switch (*item.command) {
        case C::checkForUpdates:
            m_updater.checkForUpdates();
            break;
        case C::settings:
            if (m_hooks.openSettings) m_hooks.openSettings();
            break;
        case C::quit:
            if (m_hooks.quit) m_hooks.quit();
            break;
        case C::openFolder:
        case C::importFolder:
            m_commands.folders().chooseFolder();
            break;
        case C::resetMarks:
            m_commands.folders().resetMarks();
            break;
        case C::exportPreselection:
            m_commands.exports().exportPreselection();
            break;
        case C::sendToLightroom:
            m_commands.lightroom().sendToLightroom();
            break;
        case C::saveReport:
            m_commands.report().saveReport();
            break;
        case C::writeXMP:
            m_commands.xmp().writeXMPSidecars();
            break;
        case C::copyNames:
            m_commands.exports().copyFileNames();
            break;
        case C::pick:
            mark([](LibraryModel& m, const QSet<QUuid>& ids) { m.pick(ids); });
            break;
        case C::reject:
            mark([](LibraryModel& m, const QSet<QUuid>& ids) { m.reject(ids); });
            break;
        case C::unflag:
            mark([](LibraryModel& m, const QSet<QUuid>& ids) { m.unflag(ids); });
            break;
        case C::toggleFlag:
            mark([](LibraryModel& m, const QSet<QUuid>& ids) { m.toggleFlag(ids); });
            break;
        case C::setRating:
            // Unlike increase and decrease, setting a rating bypasses applyMarkAction and passes
            // the row's stars (0 to 5) straight to the model.
            model.setRating(item.rating, false);
            break;
        case C::increaseRating:
            mark([](LibraryModel& m, const QSet<QUuid>& ids) { m.adjustRating(ids, 1); });
            break;
        case C::decreaseRating:
            mark([](LibraryModel& m, const QSet<QUuid>& ids) { m.adjustRating(ids, -1); });
            break;
        case C::toggleColorLabel:
            // The captured label is empty for the Nenhum row, which the table defines as removing
            // the label.
            mark([label = item.colorLabel](LibraryModel& m, const QSet<QUuid>& ids) {
                m.toggleColorLabel(ids, label);
            });
            break;
        case C::clearMarks:
            mark([](LibraryModel& m, const QSet<QUuid>& ids) { m.clearMarks(ids); });
            break;
        case C::undo:
            model.undoLastMark();
            break;
        case C::autoAdvance:
            // checked is the action's new check state, after Qt has toggled it.
            model.setAutoAdvance(checked);
            break;
        case C::revealCurrentPhoto:
            // Does nothing without a current photo. Otherwise the photo's file path is revealed,
            // with fileNotShown(path) handed along for the case where it cannot be shown.
            if (const PhotoItem* current = model.currentItem()) {
                const QString path = FileUrl::path(current->url);
                FileReveal::reveal(model, m_desktop, {path}, FileReveal::fileNotShown(path));
            }
            break;
        case C::gridMode:
            model.setViewMode(DetailMode::grid);
            break;
        case C::loupeMode:
            model.setViewMode(DetailMode::loupe);
            break;
        case C::compareMode:
            model.setViewMode(DetailMode::compare);
            break;
        case C::zoomIn:
            workspace.setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::zoomIn));
            break;
        case C::zoomOut:
            workspace.setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::zoomOut));
            break;
        case C::toggleZoom:
            workspace.setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::toggleZoom));
            break;
        case C::loupeInfo:
            workspace.setShowsLoupeInfo(!workspace.showsLoupeInfo());
            break;
        case C::cycleLights:
            m_commands.folders().cycleLights();
            break;
        case C::fullScreenLights:
            // Level 2 toggles against 0: from 2 it goes to 0, and from 0 or 1 it goes to 2.
            workspace.setLightsLevel(workspace.lightsLevel() == 2 ? 0 : 2);
            break;
        case C::togglePanels:
            m_commands.folders().togglePanels();
            break;
        case C::toggleAllPanels:
            m_commands.folders().toggleAllPanels();
            break;
        case C::shortcuts:
            workspace.setShowingShortcuts(true);
            break;
        case C::revealConfigFile:
            // The configuration is reloaded and handed to the store before the file is revealed,
            // so the store matches the file being opened.
            applyConfigAction([] {
                AnalysisStore::reload();
                return std::optional<QString>();
            });
            FileReveal::reveal(model, m_desktop, {AnalysisStore::configPath()},
                               FileReveal::fileNotShown(AnalysisStore::configPath()));
            break;
        case C::reloadConfig:
            applyConfigAction([] {
                AnalysisStore::reload();
                return std::optional<QString>();
            });
            break;
        case C::restoreDefaultConfig:
            // restoreDefaults may return a failure text, which applyConfigAction shows after the
            // settings have been passed on.
            applyConfigAction([] { return AnalysisStore::restoreDefaults(); });
            break;
        // build never wires submenu holders to triggered, so these cases only complete the switch.
        case C::recentFolders:
        case C::ratingMenu:
        case C::colorLabelMenu:
            break;
    }
}
