/*
 * Maps the model's flags to what the detail area shows, and supplies the Portuguese texts for the
 * welcome and each placeholder. content() checks its flags in a fixed priority, so an earlier flag
 * hides every later one. placeholder() turns that choice into a symbol, a title and a description.
 */
#include "ui/main_window/detail_presenter.h"

namespace DetailPresenter {

Content content(bool hasPhotos, bool isReadingFolder, bool showingSummary, DetailMode mode) {
    // Reading wins over everything: a folder being read with photos already listed is still
    // reading, and a summary asked for with no photos gives welcome.
    if (isReadingFolder) return Content::reading;
    if (!hasPhotos) return Content::welcome;
    if (showingSummary) return Content::summary;
    switch (mode) {
        case DetailMode::grid:
            return Content::grid;
        case DetailMode::compare:
            return Content::compare;
        case DetailMode::loupe:
            // Loupe, and any mode value not listed, fall through to the loupe result.
            break;
    }
    return Content::loupe;
}

QString welcomeMessage(const std::optional<QString>& lastError) {
    if (lastError) return *lastError;
    return QStringLiteral("Triagem para casamento e evento. Abra uma pasta de JPEG ou RAW para começar.");
}

Placeholder placeholder(Content content) {
    switch (content) {
        case Content::reading:
            return {QStringLiteral("folder"), QStringLiteral("Lendo a pasta…"),
                    QStringLiteral("As fotos aparecem assim que a pasta for lida.")};
        case Content::grid:
            return {
                QStringLiteral("square.grid.3x3"), QStringLiteral("Grade"),
                QStringLiteral("As fotos do filtro em grade, com as marcas de cada uma, vão aparecer aqui.")};
        case Content::compare:
            return {
                QStringLiteral("rectangle.split.2x1"), QStringLiteral("Comparar"),
                QStringLiteral("As fotos do grupo lado a lado, com os rostos ampliados, vão aparecer aqui.")};
        case Content::summary:
            return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("Resumo da triagem"),
                    QStringLiteral("Quantas fotos ficaram e quantas saíram vão aparecer aqui.")};
        case Content::welcome:
        // Welcome has no placeholder of its own; like loupe, it gets the loupe texts, and callers
        // show the welcome widget for it instead.
        case Content::loupe:
            break;
    }
    return {
        QStringLiteral("photo"), QStringLiteral("Lupa"),
        QStringLiteral("A foto atual em tamanho grande, com zoom, rostos e o veredito, vai aparecer aqui.")};
}

}  // namespace DetailPresenter
