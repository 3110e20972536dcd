#pragma once

// What the main toolbar and its menu show: the AI and Lightroom buttons'
// enabled states, texts and help, and the thirteen entries of the main menu.
// Pure functions; any thread.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/main_window/command_state.h"

namespace ToolbarPresenter {

struct Button {
    bool enabled = false;
    QString help;
};
Button aiButton(bool hasPhotos, bool isReadingFolder, bool isProcessing);
Button lightroomButton(std::int64_t pickedCount, bool isExporting);
// The count beside "Enviar ao Lightroom": grouped digits, none at 0.
std::optional<QString> lightroomCount(std::int64_t pickedCount);
QString menuButtonHelp();

// The entries of the toolbar's menu, in order; separators stand between them.
enum class Entry {
    openFolder,
    separator1,
    pickAllInFilter,
    clearPreselection,
    separator2,
    exportPreselection,
    writeXMP,
    copyNames,
    saveReport,
    separator3,
    summary,
    shortcuts,
    settings,
};
struct MenuItem {
    Entry entry;
    QString title;  // empty for a separator
    bool enabled = false;
    bool isSeparator() const { return title.isEmpty(); }
};
std::vector<MenuItem> mainMenu(const CommandState& state);

// "Copiar pré-seleção…" or "Mover pré-seleção…", after the export mode.
QString exportTitle(ExportMode mode);

}  // namespace ToolbarPresenter
