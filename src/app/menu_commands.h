#pragma once

// The menu bar's command table: the menus in order, each item's title, key
// sequence, help text and kind, and the enabled rule of every command as a
// pure function of the command state. The single-letter culling keys named at
// the end of many titles are hints only (the keyboard layer handles them);
// none of them is a key sequence here. Pure; any thread.

#include <QString>
#include <optional>
#include <vector>

#include "library/photo_marks.h"
#include "ui/main_window/command_state.h"

enum class MenuCommand {
    // application menu
    checkForUpdates,
    settings,
    quit,
    // Arquivo
    openFolder,
    importFolder,
    recentFolders,  // submenu, filled from the recent list
    resetMarks,
    exportPreselection,
    sendToLightroom,
    saveReport,
    writeXMP,
    copyNames,
    // Foto
    pick,
    reject,
    unflag,
    toggleFlag,
    ratingMenu,  // submenu
    setRating,   // argument: the stars
    increaseRating,
    decreaseRating,
    colorLabelMenu,    // submenu
    toggleColorLabel,  // argument: the label; none removes it
    clearMarks,
    undo,
    autoAdvance,  // a toggle
    revealCurrentPhoto,
    // Visualizar
    gridMode,
    loupeMode,
    compareMode,
    zoomIn,
    zoomOut,
    toggleZoom,
    loupeInfo,
    cycleLights,
    fullScreenLights,
    togglePanels,
    toggleAllPanels,
    shortcuts,
    // Regras
    revealConfigFile,
    reloadConfig,
    restoreDefaultConfig,
};

struct MenuItem {
    std::optional<MenuCommand> command;  // none: a separator
    QString title;
    QString keys;  // a portable key sequence ("Ctrl+Shift+E"); empty: none
    QString help;
    int rating = 0;                        // setRating
    std::optional<ColorLabel> colorLabel;  // toggleColorLabel
    std::vector<MenuItem> submenu;         // ratingMenu, colorLabelMenu

    bool isSeparator() const { return !command.has_value(); }
    bool isToggle() const { return command == MenuCommand::autoAdvance; }
};

struct Menu {
    QString title;
    std::vector<MenuItem> items;
};

namespace MenuCommands {

// The five menus of the menu bar, in order ("Vantelio", "Arquivo", "Foto",
// "Visualizar", "Regras"). `updateHelp` is the update item's help text.
std::vector<Menu> menuBar(const QString& updateHelp);

// Whether the command can run now.
bool isEnabled(MenuCommand command, const CommandState& state, bool canCheckForUpdates);

// "Sem estrelas   0", or n stars, three spaces and n.
QString ratingTitle(int stars);
// The colour's name, three spaces and its digit key (purple has none).
QString colorLabelTitle(ColorLabel label);
// The zoom-in item's title.
QString zoomInTitle();

}  // namespace MenuCommands
