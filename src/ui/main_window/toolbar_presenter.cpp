/*
 * Builds the toolbar's button states, help texts, Lightroom count and main menu entries from flags
 * and counts the caller passes in.
 */
#include "ui/main_window/toolbar_presenter.h"

#include "settings/pt_br_number.h"

namespace ToolbarPresenter {

Button aiButton(bool hasPhotos, bool isReadingFolder, bool isProcessing) {
    // Running analysis does not disable the AI button; it only changes the help. Having no photos
    // or reading a folder does disable it.
    return {hasPhotos && !isReadingFolder,
            isProcessing ? QStringLiteral("Pode escolher os critérios agora; a pré-seleção só roda quando a "
                                          "análise terminar.")
                         : QStringLiteral("Marca as melhores fotos neste app, sem copiar para pasta.")};
}

Button lightroomButton(std::int64_t pickedCount, bool isExporting) {
    // Disabled while an export runs or when nothing is picked.
    return {pickedCount > 0 && !isExporting,
            QStringLiteral("Abre o Lightroom Classic e coloca a pré-seleção numa coleção Vantelio, já "
                           "selecionada, com estrelas e bandeiras.")};
}

std::optional<QString> lightroomCount(std::int64_t pickedCount) {
    // A zero or negative count shows no badge; a positive one is shown with grouped digits.
    if (pickedCount <= 0) return std::nullopt;
    return formatCount(pickedCount);
}

QString menuButtonHelp() {
    return QStringLiteral("Abrir pasta, exportar, resumo, atalhos e configuração");
}

QString exportTitle(ExportMode mode) {
    // The mode chooses only the verb: any mode other than move reads "Copiar".
    return (mode == ExportMode::move ? QStringLiteral("Mover") : QStringLiteral("Copiar")) +
           QStringLiteral(" pré-seleção…");
}

std::vector<MenuItem> mainMenu(const CommandState& s) {
    // Entries come in the Entry enum's order. Separators carry an empty title, which is what
    // isSeparator() tests, and stay disabled. Selecting all is off under the picked filter, and
    // clearing needs a nonzero picked count.
    return {
        {Entry::openFolder, QStringLiteral("Abrir pasta…"), true},
        {Entry::separator1, {}, false},
        {Entry::pickAllInFilter, QStringLiteral("Selecionar todos deste filtro"),
         s.hasFilteredPhotos && s.filter != PhotoFilter::picked},
        {Entry::clearPreselection, QStringLiteral("Limpar seleção"), s.pickedCount != 0},
        {Entry::separator2, {}, false},
        {Entry::exportPreselection, exportTitle(s.exportMode), s.canExport()},
        {Entry::writeXMP, QStringLiteral("Gravar estrelas e rejeitadas em XMP (RAW)"),
         !s.isExporting && s.hasRatingsOrRejections()},
        {Entry::copyNames, QStringLiteral("Copiar nomes da pré-seleção"), s.hasExportCandidates},
        {Entry::saveReport, QStringLiteral("Exportar relatório CSV…"), s.hasPhotos},
        {Entry::separator3, {}, false},
        {Entry::summary, QStringLiteral("Resumo da triagem"), s.hasPhotos},
        {Entry::shortcuts, QStringLiteral("Atalhos de teclado"), true},
        {Entry::settings, QStringLiteral("Configuração…"), true},
    };
}

}  // namespace ToolbarPresenter
