/*
 * Builds the menu bar's table of items and holds the enabled rule for each command. menuBar
 * assembles the menus from the small item and separator builders below. The Estrelas and Rótulo de
 * cor submenus are filled by ratingRows and colorLabelRows, which also set each row's rating or
 * label argument. Single-key hints live only in the titles, after three spaces, while the keys
 * field alone becomes a real shortcut. isEnabled maps a command and a CommandState to a bool, and
 * it enables any command it does not name.
 */
#include "app/menu_commands.h"

#include "app/app_updater.h"

namespace MenuCommands {

namespace {

// Only command, title, keys and help are set. rating, colorLabel and submenu keep their defaults
// (0, none, empty) unless the caller fills them.
MenuItem item(MenuCommand command, const QString& title, const QString& keys = {}, const QString& help = {}) {
    MenuItem i;
    i.command = command;
    i.title = title;
    i.keys = keys;
    i.help = help;
    return i;
}

// A default item has no command, which MenuItem::isSeparator reads as a separator.
MenuItem separator() {
    return {};
}

std::vector<MenuItem> ratingRows() {
    std::vector<MenuItem> rows;
    // Six rows, from 0 to 5 stars, each a setRating that carries its count in rating. The ] and [
    // hints on the two rows that follow are title text only.
    for (int n = 0; n <= 5; ++n) {
        MenuItem row = item(MenuCommand::setRating, ratingTitle(n));
        row.rating = n;
        rows.push_back(row);
    }
    rows.push_back(separator());
    rows.push_back(item(MenuCommand::increaseRating, QStringLiteral("Uma a mais   ]")));
    rows.push_back(item(MenuCommand::decreaseRating, QStringLiteral("Uma a menos   [")));
    return rows;
}

std::vector<MenuItem> colorLabelRows() {
    std::vector<MenuItem> rows;
    // One row per ColorLabel case in allCases order, each toggling that label. The final Nenhum
    // row leaves colorLabel empty, which means the label is removed.
    for (const ColorLabel label : allCases<ColorLabel>()) {
        MenuItem row = item(MenuCommand::toggleColorLabel, colorLabelTitle(label));
        row.colorLabel = label;
        rows.push_back(row);
    }
    rows.push_back(separator());
    rows.push_back(item(MenuCommand::toggleColorLabel, QStringLiteral("Nenhum")));
    return rows;
}

}  // namespace

QString ratingTitle(int stars) {
    // Zero or below gets the no-stars text. Otherwise the title repeats the star character n
    // times, then three spaces and n; for example, 3 gives three stars followed by "   3".
    if (stars <= 0) return QStringLiteral("Sem estrelas   0");
    return QString(stars, QChar(0x2605)) + QStringLiteral("   ") + QString::number(stars);
}

QString colorLabelTitle(ColorLabel label) {
    const QString name = colorLabelName(label);
    // Red to blue take the digit keys 6 to 9. Purple breaks out of the switch and gets the bare
    // name.
    switch (label) {
        case ColorLabel::red:
            return name + QStringLiteral("   6");
        case ColorLabel::yellow:
            return name + QStringLiteral("   7");
        case ColorLabel::green:
            return name + QStringLiteral("   8");
        case ColorLabel::blue:
            return name + QStringLiteral("   9");
        case ColorLabel::purple:
            break;
    }
    return name;
}

QString zoomInTitle() {
    return QStringLiteral("Mais zoom");
}

std::vector<Menu> menuBar(const QString& updateHelp) {
    using C = MenuCommand;
    // The two submenu holders are built first, so the Foto menu can list them in place between its
    // separators.
    MenuItem stars = item(C::ratingMenu, QStringLiteral("Estrelas"));
    stars.submenu = ratingRows();
    MenuItem labels = item(C::colorLabelMenu, QStringLiteral("Rótulo de cor"));
    labels.submenu = colorLabelRows();
    // MenuBar::build adds the items one by one, so this order is the on-screen order. openFolder
    // and importFolder are separate commands that MenuBar::run handles the same way.
    return {
        {QStringLiteral("Vantelio"),
         {item(C::checkForUpdates, AppUpdater::menuTitle(), {}, updateHelp), separator(),
          item(C::settings, QStringLiteral("Configuração…"), QStringLiteral("Ctrl+,")), separator(),
          item(C::quit, QStringLiteral("Sair"), QStringLiteral("Ctrl+Q"))}},
        {QStringLiteral("Arquivo"),
         {item(C::openFolder, QStringLiteral("Abrir pasta…"), QStringLiteral("Ctrl+O")),
          item(C::importFolder, QStringLiteral("Importar pasta…"), QStringLiteral("Ctrl+Shift+I")),
          item(C::recentFolders, QStringLiteral("Abrir recente")),
          item(C::resetMarks, QStringLiteral("Começar a triagem do zero…"), {},
               QStringLiteral("Apaga as marcas desta pasta (as fotos não são alteradas)")),
          separator(),
          item(C::exportPreselection, QStringLiteral("Exportar pré-seleção…"),
               QStringLiteral("Ctrl+Shift+E")),
          item(C::sendToLightroom, QStringLiteral("Enviar pré-seleção para o Lightroom")), separator(),
          item(C::saveReport, QStringLiteral("Exportar relatório CSV…")),
          item(C::writeXMP, QStringLiteral("Gravar estrelas e rejeitadas em XMP (RAW)")),
          item(C::copyNames, QStringLiteral("Copiar nomes da pré-seleção"))}},
        {QStringLiteral("Foto"),
         {item(C::pick, QStringLiteral("Sinalizar   P")), item(C::reject, QStringLiteral("Rejeitar   X")),
          item(C::unflag, QStringLiteral("Sem bandeira   U")),
          item(C::toggleFlag, QStringLiteral("Alternar bandeira   `")), separator(), stars, labels,
          item(C::clearMarks, QStringLiteral("Limpar todas as marcas")),
          item(C::undo, QStringLiteral("Desfazer marca   Ctrl+Z")), separator(),
          item(C::autoAdvance, QStringLiteral("Avançar automaticamente (ou Caps Lock / Shift)")), separator(),
          item(C::revealCurrentPhoto, QStringLiteral("Mostrar no gerenciador de arquivos"),
               QStringLiteral("Ctrl+R"))}},
        {QStringLiteral("Visualizar"),
         {item(C::gridMode, QStringLiteral("Grade   G")), item(C::loupeMode, QStringLiteral("Lupa   E")),
          item(C::compareMode, QStringLiteral("Comparar   C")), separator(),
          item(C::zoomIn, zoomInTitle(), QStringLiteral("Ctrl+=")),
          item(C::zoomOut, QStringLiteral("Menos zoom"), QStringLiteral("Ctrl+-")),
          item(C::toggleZoom, QStringLiteral("Alternar zoom   Espaço / Z")),
          item(C::loupeInfo, QStringLiteral("Informações na foto   I")), separator(),
          item(C::cycleLights, QStringLiteral("Luzes baixas / apagadas   L")),
          item(C::fullScreenLights, QStringLiteral("Tela cheia   F")),
          item(C::togglePanels, QStringLiteral("Esconder painéis   Tab")),
          item(C::toggleAllPanels, QStringLiteral("Esconder tudo   Shift+Tab")), separator(),
          item(C::shortcuts, QStringLiteral("Atalhos de teclado"), QStringLiteral("Ctrl+/"))}},
        {QStringLiteral("Regras"),
         {item(C::revealConfigFile, QStringLiteral("Abrir AnalysisConfig.json")),
          item(C::reloadConfig, QStringLiteral("Recarregar configuração")), separator(),
          item(C::restoreDefaultConfig, QStringLiteral("Restaurar configuração padrão"))}},
    };
}

// Any command not listed below is always enabled; for example, pick stays enabled even with
// nothing selected.
bool isEnabled(MenuCommand command, const CommandState& s, bool canCheckForUpdates) {
    switch (command) {
        case MenuCommand::checkForUpdates:
            return canCheckForUpdates;
        case MenuCommand::recentFolders:
            return s.hasRecentFolders;
        case MenuCommand::resetMarks:
            return s.hasAnyMarks;
        case MenuCommand::exportPreselection:
        // Exporting and sending to Lightroom share the single canExport rule.
        case MenuCommand::sendToLightroom:
            return s.canExport();
        case MenuCommand::saveReport:
            return s.hasPhotos;
        case MenuCommand::writeXMP:
            // Writing XMP needs no export in progress and at least one rating or rejection to
            // write.
            return !s.isExporting && s.hasRatingsOrRejections();
        case MenuCommand::copyNames:
            return s.hasExportCandidates;
        case MenuCommand::undo:
            return s.canUndo;
        case MenuCommand::revealCurrentPhoto:
            return s.hasCurrentItem;
        default:
            return true;
    }
}

}  // namespace MenuCommands
