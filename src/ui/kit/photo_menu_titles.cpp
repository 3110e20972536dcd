/*
 * Builds all of a photo's menu titles in one pass from its pick, AI-pick and reject marks and the
 * export mode. Each mark title names the opposite of the current mark, so a picked photo offers
 * un-picking. A colour label title carries its digit key when labelKey() gives one.
 */
#include "ui/kit/photo_menu_titles.h"

#include "library/photo_marks.h"

std::optional<int> PhotoMenuTitles::labelKey(ColorLabel label) {
    switch (label) {
        case ColorLabel::red:
            // Red gives 6, yellow 7, green 8 and blue 9; purple breaks out to no key.
            return 6;
        case ColorLabel::yellow:
            return 7;
        case ColorLabel::green:
            return 8;
        case ColorLabel::blue:
            return 9;
        case ColorLabel::purple:
            break;
    }
    return std::nullopt;
}

PhotoMenuTitles PhotoMenuTitles::of(const PhotoItem& item, ExportMode mode) {
    PhotoMenuTitles t;
    t.reveal = QStringLiteral("Mostrar no gerenciador de arquivos (Ctrl+R)");
    t.pick =
        item.isPicked ? QStringLiteral("Tirar da pré-seleção") : QStringLiteral("Marcar para pré-seleção");
    t.aiPick = item.isAIPicked ? QStringLiteral("Tirar da pré-seleção IA")
                               : QStringLiteral("Marcar na pré-seleção IA");
    t.reject = item.isRejected ? QStringLiteral("Desfazer rejeição") : QStringLiteral("Rejeitar");
    t.starsMenu = QStringLiteral("Estrelas");
    t.stars[0] = QStringLiteral("Sem estrelas");
    // Entry n is n copies of one character; entry 0 is a word instead.
    for (int n = 1; n <= 5; ++n) t.stars[n] = QString(n, QChar(0x2605));
    t.labelsMenu = QStringLiteral("Rótulo de cor");
    const auto all = allCases<ColorLabel>();
    // Bounded by both sizes, so at most the array's five entries are filled. Example: red gives
    // its name plus " (6)"; purple gives its name alone.
    for (std::size_t i = 0; i < all.size() && i < t.labels.size(); ++i) {
        const auto key = labelKey(all[i]);
        t.labels[i] = colorLabelName(all[i]) +
                      (key ? QStringLiteral(" (") + QString::number(*key) + QStringLiteral(")") : QString());
    }
    t.noLabel = QStringLiteral("Nenhum");
    t.pickAllInFilter = QStringLiteral("Selecionar todos deste filtro");
    t.sendToLightroom = QStringLiteral("Enviar esta foto para o Lightroom…");
    // Only ExportMode::move gets the first verb; every other mode gets the second.
    t.exportThisPhoto = (mode == ExportMode::move ? QStringLiteral("Mover") : QStringLiteral("Copiar")) +
                        QStringLiteral(" só esta foto…");
    return t;
}
