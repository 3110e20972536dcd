/*
 * Chooses the detail area's content from a State in a fixed priority, and supplies the Portuguese
 * texts for it.
 */
#include "ui/main_window/detail_workspace_presenter.h"

namespace DetailWorkspacePresenter {

Content content(const State& s) {
    if (s.isReadingFolder) return Content::readingFolder;
    if (s.showingSummary && s.hasItems) return Content::summary;
    // Grid needs photos in the filter and compare needs a current photo. When either is missing,
    // the choice falls to loupe if a photo is current; for example, grid mode with an empty filter
    // but a current photo gives loupe.
    if (s.viewMode == DetailMode::grid && s.hasFilteredItems) return Content::grid;
    if (s.viewMode == DetailMode::compare && s.hasCurrentItem) return Content::compare;
    if (s.hasCurrentItem) return Content::loupe;
    if (!s.hasItems) return Content::welcome;
    if (!s.hasFilteredItems) return Content::filterEmpty;
    return Content::selectPhoto;
}

QString welcomeMessage(const std::optional<QString>& lastError) {
    if (lastError) return *lastError;
    return QStringLiteral("Triagem para casamento e evento. Abra uma pasta de JPEG ou RAW para começar.");
}

QString filterEmptyTitle() {
    return QStringLiteral("Nenhuma foto neste filtro");
}

QString filterEmptyDescription(PhotoFilter filter) {
    // Wraps the filter's title in curly quotes inside the sentence.
    return QStringLiteral("Nenhuma imagem corresponde a “") + title(filter) + QStringLiteral("”.");
}

QString selectPhotoTitle() {
    return QStringLiteral("Selecione uma foto");
}

QString selectPhotoDescription() {
    return QStringLiteral("Clique numa miniatura para ver em tamanho grande.");
}

}  // namespace DetailWorkspacePresenter
