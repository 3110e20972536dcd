/*
 * Builds the settings' validation table and turns it into pt-BR messages, and converts the
 * closed-eyes measuring positions between typed text and numbers. limits() lists every bounded
 * field with its section title and label. validationErrors() checks each entry against its bounds
 * and then adds the rules that tie two or more fields together. parseVerticalSamples() splits the
 * typed text and decides for each piece whether a comma is a decimal comma or a separator. It then
 * reads each number in the C locale through parseCNumber. verticalSamplesText() produces the
 * matching display form.
 */
#include <locale.h>
#include <QLocale>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "settings/analysis_settings.h"
#include "settings/pt_br_number.h"

namespace {

// Four decimals, trailing zeros and a bare point dropped, decimal comma;
// "inválido" for a value that is not finite. 12.5 → "12,5", -1.57 → "-1,57".
QString limitNumber(double value) {
    if (!std::isfinite(value)) return QStringLiteral("inválido");
    return PtBrNumber::trimmed(value, 4);
}

// Section title of the closed-eyes entries; the cross-field messages in validationErrors spell the
// same title in their own text.
const QString kEyes = QStringLiteral("Olhos");

}  // namespace

std::vector<AnalysisSettings::Limit> AnalysisSettings::limits(const AnalysisSettings& s) {
    std::vector<Limit> out;
    // The adds below come to exactly 85 (4, 9, 10, 6, 10, 3, 3, 1, 17, 15 and 7 per section).
    out.reserve(85);
    QString section;
    // section is captured by reference, so each entry takes the title assigned most recently above
    // it. Moving an add across a section assignment moves that entry to the other section.
    auto add = [&](const char* label, double value, double lowest, double highest) {
        out.push_back(Limit{section, QString::fromUtf8(label), value, lowest, highest});
    };
    // Integer fields become doubles so they can be compared like the rest. A value too large to
    // convert exactly still lands far above any highest bound, so it is still rejected.
    auto whole = [](std::int64_t value) { return static_cast<double>(value); };

    section = QStringLiteral("Foco");
    add("Quando marcar como fora de foco", s.focus.blurScore, 1, 2000);
    add("Foco mínimo para avaliar olhos", s.focus.landmarksReliableScore, 1, 2000);
    // On the focus measure's own scale, like the two thresholds above it.
    add("Teto da nota de nitidez", s.focus.scoreCap, 50, 5000);
    add("Margem extra no recorte do rosto", s.focus.facePadding, 0, 1);

    // The list of measuring positions has no single bound and is not in the table;
    // validationErrors checks it after the table.
    section = kEyes;
    add("Abertura mínima do olho", s.closedEyes.closedEAR, 0.05, 0.5);
    add("Largura da zona cinza", s.closedEyes.grayZoneWidth, 0, 0.3);
    add("Sinais mínimos de óculos", whole(s.closedEyes.glassesMinSignals), 1, 4);
    add("Quanto mais fechado precisa estar com óculos", s.closedEyes.glassesClosedEARScale, 0.2, 1);
    add("Confiança mínima do rosto para avaliar olhos", s.closedEyes.minConfidenceForEyes, 0, 1);
    add("Qualidade alta resolve incerto como aberto", s.closedEyes.qualityOpen, 0, 1);
    add("Qualidade baixa resolve incerto como fechado", s.closedEyes.qualityClosed, 0, 1);
    add("Fotos de cada tipo para aprender", whole(s.closedEyes.minLessonsPerClass), 1, 50);
    add("Largura de cada medição", s.closedEyes.verticalSampleWidth, 0.02, 0.5);

    section = QStringLiteral("Exposição");
    add("Brilho médio para marcar como escura", s.exposure.darkMeanLuma, 0, 255);
    add("O que conta como pixel escuro", whole(s.exposure.darkPixelLevel), 0, 255);
    add("Quanto da foto pode ser preta", s.exposure.darkPixelFraction, 0, 1);
    add("Brilho máximo se quase tudo for preto", s.exposure.darkMeanWhenMostlyBlack, 0, 255);
    add("Margem extra no recorte do rosto", s.exposure.facePadding, 0, 1);
    add("Penalidade na nota se estiver escura", s.exposure.scorePenalty, 0, 1);
    add("Brilho médio para marcar como estourada", s.exposure.brightMeanLuma, 0, 255);
    add("O que conta como pixel claro", whole(s.exposure.brightPixelLevel), 0, 255);
    add("Quanto do rosto pode estourar", s.exposure.brightPixelFraction, 0, 1);
    add("Penalidade na nota se estiver estourada", s.exposure.brightScorePenalty, 0, 1);

    section = QStringLiteral("Sorriso e careta");
    add("Boca aberta demais (falando)", s.expression.talkingOpenness, 0.05, 2);
    add("Sorriso mesmo com a boca aberta", s.expression.talkingSmileLift, -0.5, 0.5);
    add("Quando conta como sorriso", s.expression.smileLift, 0, 0.5);
    add("Quando conta como careta", s.expression.grimaceLift, -0.5, 0);
    add("Sobrancelha baixa (careta)", s.expression.grimaceBrowGap, 0, 0.5);
    add("Zona neutra da boca", s.expression.centerBand, 0, 1);

    section = QStringLiteral("Detecção de rosto");
    add("Confiança mínima para aceitar o rosto", s.face.minConfidence, 0, 1);
    add("Margem extra no recorte da cara", s.face.printPadding, 0, 1);
    add("Tamanho mínimo do recorte (pixels)", whole(s.face.minPrintSize), 16, 512);
    // Yaw, pitch and roll bounds are in radians; 1.57 is just under a quarter turn.
    add("Até quanto vira de frente (yaw)", s.face.frontalYaw, 0.05, 1.57);
    add("Quando conta como perfil (yaw)", s.face.profileYaw, 0.1, 1.57);
    // Pitch is the only angle here allowed to be negative.
    add("Olhando para baixo (pitch)", s.face.downPitch, -1.57, 1.57);
    add("Cabeça torta (roll)", s.face.tiltRoll, 0.05, 1.57);
    add("Olhar para a câmera", s.face.gazeTolerance, 0.02, 1);
    add("Margem para rosto cortado", s.face.edgeMargin, 0, 0.3);
    add("Horizonte torto (graus)", s.face.horizonDegrees, 0.5, 45);

    section = QStringLiteral("Duplicatas");
    add("Quão parecida para ser quase idêntica", s.duplicate.sceneDistance, 0.01, 1.5);
    add("Quão igual para ser a mesma foto", s.duplicate.identicalDistance, 0, 1.5);
    // 86400 seconds is one day.
    add("Intervalo máximo entre fotos (segundos)", s.duplicate.maxSeconds, 0, 86400);

    section = QStringLiteral("Rajadas");
    add("Intervalo máximo entre fotos (segundos)", s.burst.window, 0.1, 600);
    add("Quão parecida a cena precisa ser", s.burst.sceneDistance, 0.05, 1.5);
    add("Folga para classificar o grupo", s.burst.spanMultiplier, 1, 20);

    section = QStringLiteral("Pessoas");
    add("Quão parecido o rosto precisa ser", s.people.faceDistance, 0.1, 1.2);

    section = QStringLiteral("Melhor foto");
    // Each weight alone may be 0. All six at 0 passes the table and is caught by the sum rule in
    // validationErrors.
    add("Importância da nitidez", s.score.sharpnessWeight, 0, 10);
    add("Importância dos olhos abertos", s.score.openEyesWeight, 0, 10);
    add("Importância do sorriso", s.score.smileWeight, 0, 10);
    add("Importância da qualidade do rosto", s.score.captureQualityWeight, 0, 10);
    add("Importância de olhar para a câmera", s.score.lookingWeight, 0, 10);
    add("Importância da pose da cabeça", s.score.poseWeight, 0, 10);
    add("Nota se estiver sorrindo", s.score.smileWhenSmiling, 0, 1);
    add("Nota se a expressão for mista", s.score.smileWhenMixed, 0, 1);
    add("Nota se a expressão for neutra", s.score.smileWhenNeutral, 0, 1);
    add("Nota se for careta ou falando", s.score.smileWhenUnwanted, 0, 1);
    add("Nota se a expressão for desconhecida", s.score.smileWhenUnknown, 0, 1);
    add("Nota dos olhos se não houver rosto", s.score.openEyesWhenNoFace, 0, 1);
    add("Nota dos olhos se a foto estiver desfocada", s.score.openEyesWhenBlurry, 0, 1);
    add("Nota dos olhos se estiver incerto", s.score.openEyesWhenUncertain, 0, 1);
    add("Qualidade do rosto se não houver leitura", s.score.captureQualityWhenMissing, 0, 1);
    add("Penalidade se o rosto estiver cortado", s.score.croppedPenalty, 0, 1);
    add("Penalidade se o horizonte estiver torto", s.score.tiltedPenalty, 0, 1);

    section = QStringLiteral("Tela");
    // Sizes in points. The order of the min, ideal and max widths is checked separately in
    // validationErrors.
    add("Largura da janela", s.ui.windowWidth, 800, 6000);
    add("Altura da janela", s.ui.windowHeight, 500, 4000);
    add("Largura mínima da lista", s.ui.sidebarMinWidth, 150, 600);
    add("Largura ideal da lista", s.ui.sidebarIdealWidth, 150, 800);
    add("Largura máxima da lista", s.ui.sidebarMaxWidth, 200, 1000);
    add("Tamanho da miniatura na lista", s.ui.sidebarThumbSize, 16, 200);
    add("Tamanho da miniatura da rajada", s.ui.groupThumbSize, 24, 300);
    add("Largura máxima do menu de filtros", s.ui.filterPickerMaxWidth, 120, 800);
    add("Largura máxima da escolha de pessoa", s.ui.personPickerMaxWidth, 100, 800);
    add("Largura da barra de progresso", s.ui.progressWidth, 60, 600);
    add("Largura mínima da lupa", s.ui.loupeMinWidth, 200, 2000);
    add("Altura mínima da lupa", s.ui.loupeMinHeight, 200, 2000);
    add("Largura mínima do painel", s.ui.panelMinWidth, 180, 800);
    add("Largura ideal do painel", s.ui.panelIdealWidth, 180, 1000);
    add("Largura máxima do painel", s.ui.panelMaxWidth, 200, 1200);

    section = QStringLiteral("Velocidade da análise");
    add("Tamanho máximo da imagem na análise", s.processing.analysisMaxDimension, 800, 4000);
    add("Redução ao abrir RAW", s.processing.rawScaleFactor, 0.1, 1);
    add("Tamanho máximo da lupa (pixels)", whole(s.processing.previewMaxPixel), 800, 8000);
    add("Tamanho da miniatura", s.processing.thumbnailPointSize, 64, 640);
    add("Escala da miniatura", s.processing.thumbnailScale, 1, 3);
    add("Rosto pequeno demais na análise", s.processing.minFaceDimension, 24, 1000);
    add("Tamanho do close-up do rosto", s.processing.faceRecropSize, 128, 2048);
    return out;
}

// Messages come in table order, then the list rule, then the cross-field rules; an empty result
// allows saving. Example: closedEAR = 0.6 gives "Olhos › Abertura mínima do olho: use um valor
// entre 0,05 e 0,5 (está 0,6).".
std::vector<QString> AnalysisSettings::validationErrors(const AnalysisSettings& s) {
    std::vector<QString> messages;
    for (const Limit& limit : limits(s)) {
        // A NaN fails every comparison and an infinity lies beyond every bound, so any value that
        // is not finite produces a message, with the value shown as "inválido".
        if (std::isfinite(limit.value) && limit.value >= limit.lowest && limit.value <= limit.highest)
            continue;
        messages.push_back(limit.section + QStringLiteral(" › ") + limit.field +
                           QStringLiteral(": use um valor entre ") + limitNumber(limit.lowest) +
                           QStringLiteral(" e ") + limitNumber(limit.highest) + QStringLiteral(" (está ") +
                           limitNumber(limit.value) + QStringLiteral(")."));
    }

    const std::vector<double>& samples = s.closedEyes.verticalSamples;
    // One message covers the whole list, however many positions are wrong. {0.25, 0.5, 0.75}
    // passes; an empty list, ten positions, or a single 0.99 fails.
    bool samplesBad = samples.empty() || samples.size() > 9;
    for (double sample : samples)
        if (!std::isfinite(sample) || sample < 0.05 || sample > 0.95) samplesBad = true;
    if (samplesBad)
        messages.push_back(
            QStringLiteral("Olhos › Onde medir a abertura do olho: de 1 a 9 pontos, cada um entre 0,05 e "
                           "0,95 (ex.: 0,25; 0,50; "
                           "0,75)."));
    // Equal values pass. A NaN makes this comparison and the ones below false, so no extra message
    // appears; the table has already reported that value.
    if (s.closedEyes.qualityClosed > s.closedEyes.qualityOpen)
        messages.push_back(
            QStringLiteral("Olhos › a qualidade que resolve como fechado não pode ser maior que a que "
                           "resolve como aberto."));
    // Unlike its neighbours, this rule needs strict order: equal dark and bright means fail.
    if (s.exposure.darkMeanLuma >= s.exposure.brightMeanLuma)
        messages.push_back(
            QStringLiteral("Exposição › o brilho de foto escura precisa ser menor que o de foto estourada."));
    if (s.face.frontalYaw > s.face.profileYaw)
        messages.push_back(QStringLiteral(
            "Detecção de rosto › o limite de frente (yaw) não pode ser maior que o de perfil."));
    if (s.duplicate.identicalDistance > s.duplicate.sceneDistance)
        messages.push_back(QStringLiteral(
            "Duplicatas › \"mesma foto\" precisa ser um valor menor ou igual ao de \"quase idêntica\"."));
    const double weightSum = s.score.sharpnessWeight + s.score.openEyesWeight + s.score.smileWeight +
                             s.score.captureQualityWeight + s.score.lookingWeight + s.score.poseWeight;
    // A sum that is not finite is skipped because the table already reports the offending weight.
    // Negative or zero sums fail, e.g. six zeros give 0.
    if (std::isfinite(weightSum) && !(weightSum > 0))
        messages.push_back(
            QStringLiteral("Melhor foto › pelo menos uma das importâncias precisa ser maior que zero."));
    // Two comparisons enforce min ≤ ideal ≤ max; equal widths pass.
    if (s.ui.sidebarMinWidth > s.ui.sidebarIdealWidth || s.ui.sidebarIdealWidth > s.ui.sidebarMaxWidth)
        messages.push_back(QStringLiteral("Tela › larguras da lista: mínima ≤ ideal ≤ máxima."));
    if (s.ui.panelMinWidth > s.ui.panelIdealWidth || s.ui.panelIdealWidth > s.ui.panelMaxWidth)
        messages.push_back(QStringLiteral("Tela › larguras do painel: mínima ≤ ideal ≤ máxima."));
    return messages;
}

namespace {

// strtod in the C locale, whatever the process locale is. The whole text must
// be a number: no leading blank, nothing left over.
std::optional<double> parseCNumber(const QString& text) {
    if (text.isEmpty() || text.front().isSpace()) return std::nullopt;
    // Created on the first call and kept for the life of the process. Reading through it makes the
    // point the decimal separator even when the process locale uses a comma.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    char* end = nullptr;
    // strtod also accepts exponents, hexadecimal and inf/nan spellings; parseVerticalSamples drops
    // results that are not finite.
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // The whole UTF-8 text must be consumed, so "0.25x" or a trailing blank is rejected.
    if (end != bytes.constData() + bytes.size()) return std::nullopt;
    return value;
}

}  // namespace

// Semicolons, spaces, newlines and tabs split the text; runs of them give no empty pieces.
// Example: "0,25; 0,50; 0,75" gives the pieces "0,25", "0,50" and "0,75", then 0.25, 0.5 and 0.75.
std::optional<std::vector<double>> ClosedEyesSettings::parseVerticalSamples(const QString& text) {
    QStringList numberTexts;
    QString piece;
    QStringList pieces;
    for (QChar c : text) {
        if (c == QLatin1Char(';') || c == QLatin1Char(' ') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\t')) {
            if (!piece.isEmpty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty()) pieces.push_back(piece);

    // Commas at either end of a piece are leftover separators: "0.25, 0.5" splits into "0.25," and
    // "0.5", and the first becomes "0.25".
    for (QString p : pieces) {
        while (p.endsWith(QLatin1Char(','))) p.chop(1);
        while (p.startsWith(QLatin1Char(','))) p.remove(0, 1);
        // A piece made only of commas is empty after trimming and is skipped.
        if (p.isEmpty()) continue;
        // The choice is made per piece, so "0.25; 0,5" mixes both forms and still gives 0.25 and
        // 0.5.
        if (p.contains(QLatin1Char('.'))) {
            // A point is the decimal separator: commas separate numbers.
            for (const QString& part : p.split(QLatin1Char(','), Qt::SkipEmptyParts))
                numberTexts.push_back(part);
        } else {
            // The comma is the decimal separator.
            if (p.count(QLatin1Char(',')) > 1) return std::nullopt;
            // A single comma is the decimal comma, so "1,2" is one number, 1.2. A piece with two
            // or more commas and no point rejects the whole text.
            p.replace(QLatin1Char(','), QLatin1Char('.'));
            numberTexts.push_back(p);
        }
    }
    // Empty text, or text made only of separators and commas, gives no list.
    if (numberTexts.isEmpty()) return std::nullopt;

    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(numberTexts.size()));
    for (const QString& numberText : numberTexts) {
        const std::optional<double> value = parseCNumber(numberText);
        // One unreadable or non-finite number rejects the whole text; no partial list is returned.
        // The count and the 0.05–0.95 range are checked later by validationErrors, not here.
        if (!value || !std::isfinite(*value)) return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

QString ClosedEyesSettings::verticalSamplesText(const std::vector<double>& samples) {
    QStringList parts;
    for (double value : samples) {
        // Shortest text that reads back as the same double; whole numbers keep
        // one decimal (1 → "1.0") unless written with an exponent.
        const bool whole = std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e16;
        parts.push_back(whole ? PtBrNumber::fixed(value, 1) : PtBrNumber::shortest(value));
    }
    // Joined with "; ", which parseVerticalSamples splits on, so each value becomes its own piece
    // when the text is read back.
    return parts.join(QStringLiteral("; "));
}
