/*
 * Holds the sheet's fixed texts and switch table, its status line, and the conversion between the
 * minimum score, the slider's integer positions and the number shown. Each switch binds a label to
 * a member pointer into AIPreselectOptions, so the sheet reads and writes options through the
 * table without naming fields.
 */
#include "ui/main_window/ai_preselect_presenter.h"

#include <algorithm>
#include <cmath>

namespace AIPreselectPresenter {

const std::vector<SwitchSection>& switchSections() {
    using O = AIPreselectOptions;
    // The table is built once on the first call and then returned by reference. The last section's
    // empty heading marks the closing switch, which the sheet places after the score row.
    static const std::vector<SwitchSection> sections = {
        {QStringLiteral("Não quero"),
         {{QStringLiteral("Olhos fechados"), &O::skipClosedEyes, {}},
          {QStringLiteral("Olhos incertos"), &O::skipUncertainEyes, {}},
          {QStringLiteral("Fora de foco"), &O::skipOutOfFocus, {}},
          {QStringLiteral("Muito escuras"), &O::skipTooDark, {}},
          {QStringLiteral("Estouradas"), &O::skipTooBright, {}},
          {QStringLiteral("Não olhando para a câmera"), &O::skipLookingAway, {}},
          {QStringLiteral("Rosto cortado"), &O::skipCropped, {}},
          {QStringLiteral("Horizonte torto"), &O::skipTilted, {}},
          {QStringLiteral("Expressões indesejadas"), &O::skipUnwanted, {}}}},
        {QStringLiteral("Rajadas e duplicatas"),
         {{QStringLiteral("Só a melhor de cada rajada"), &O::keepBestBurst, {}},
          {QStringLiteral("Só uma de cada duplicata"), &O::keepBestDuplicate, {}}}},
        {QStringLiteral("Incluir só"),
         {{QStringLiteral("Fotos com sorriso"), &O::requireSmile, {}},
          {QStringLiteral("Fotos com pessoas"), &O::requirePeople, {}}}},
        {QString(),
         {{QStringLiteral("Substituir a pré-seleção atual"), &O::replaceExisting,
           QStringLiteral("Se desligar, a IA só acrescenta fotos às que você já marcou.")}}},
    };
    return sections;
}

QString minScoreHeading() {
    return QStringLiteral("Nota mínima");
}

Status status(bool isProcessing, std::int64_t analysedCount, std::int64_t matches) {
    // Processing is checked first, so a running analysis blocks a run even when photos are
    // analysed; `matches` is ignored in both early returns.
    if (isProcessing) return {QStringLiteral("Espere a análise terminar para pré-selecionar."), false};
    if (analysedCount == 0) return {QStringLiteral("Nenhuma foto analisada ainda."), false};
    // With matches 3 and 10 analysed, %1 takes 3 and %2 takes 10: "Vai marcar 3 de 10 fotos
    // analisadas…".
    return {QStringLiteral("Vai marcar %1 de %2 fotos analisadas. Nada vai para pasta.")
                .arg(matches)
                .arg(analysedCount),
            true};
}

int sliderPosition(double minScore) {
    // NaN and infinities go to position 0. Otherwise the value is rounded to the nearest 0.05
    // step: 0.33 / 0.05 = 6.6 gives 7, and values above 0.8 clamp to 16.
    if (!std::isfinite(minScore)) return 0;
    return std::clamp(static_cast<int>(std::lround(minScore / 0.05)), 0, kSliderSteps);
}

double minScoreAt(int position) {
    // Whole hundredths, so the stored value is the one the text shows.
    return std::clamp(position, 0, kSliderSteps) * 5 / 100.0;
}

QString minScoreText(double minScore) {
    if (!std::isfinite(minScore)) return QStringLiteral("0");
    // Non-finite values show "0", matching the slider's position 0 for them.
    return QString::number(static_cast<long long>(std::llround(minScore * 100)));
}

}  // namespace AIPreselectPresenter
