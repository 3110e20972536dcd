/*
 * Computes a library row's texts and its analysis-derived fields. verdictText walks a fixed
 * priority list and returns the first reason that applies, so rejection and analysis state hide
 * every quality flag. applyAnalysis stores a fresh result and derives the flags through the shared
 * helper. rederive reruns only that helper on the stored analysis, leaving the capture date,
 * expression and error untouched.
 */
#include "analysis/photo_item.h"

#include "analysis/photo_flags.h"
#include "settings/pt_br_number.h"

// A mixed expression counts here and in hasUnwantedExpression alike, so the two predicates can
// both be true.
bool PhotoItem::isSmiling() const {
    return expression == PhotoExpression::smiling || expression == PhotoExpression::mixed;
}

bool PhotoItem::hasUnwantedExpression() const {
    return expression == PhotoExpression::mixed || expression == PhotoExpression::unwanted;
}

std::optional<QString> PhotoItem::captureTimeText() const {
    if (!capturedAt || !capturedAt->isValid()) return std::nullopt;
    // The pt-BR pattern for the field set day, month, hour (24 h), minute, second.
    return PtBrNumber::locale().toString(capturedAt->toLocalTime(), QStringLiteral("dd/MM, HH:mm:ss"));
}

// unknown breaks out to the shared trailing return, which also covers any value outside the listed
// enumerators.
std::optional<QString> expressionText(PhotoExpression expression) {
    switch (expression) {
        case PhotoExpression::smiling:
            return QStringLiteral("Sorrindo");
        case PhotoExpression::mixed:
            return QStringLiteral("Misto");
        case PhotoExpression::neutral:
            return QStringLiteral("Neutro");
        case PhotoExpression::unwanted:
            return QStringLiteral("Expressão indesejada");
        case PhotoExpression::unknown:
            break;
    }
    return std::nullopt;
}

// The first matching check wins, so a rejected photo that is also out of focus reads Rejeitada,
// and a duplicate note hides the key-photo label and every flag.
QString PhotoItem::verdictText() const {
    if (isRejected) return QStringLiteral("Rejeitada");
    if (isAnalyzing) return QStringLiteral("Analisando…");
    if (analysisError) return QStringLiteral("Erro na análise");
    if (duplicateMatch) return ImageAnalysis::duplicateNote(*duplicateMatch);
    // A key photo without a group kind falls through to the flag checks.
    if (isKeyPhoto && groupKind)
        return *groupKind == PhotoGroupKind::duplicate ? QStringLiteral("Melhor da duplicata")
                                                       : QStringLiteral("Melhor da rajada");
    if (isOutOfFocus) return QStringLiteral("Fora de foco");
    if (isTooDark) return QStringLiteral("Muito escura");
    if (isTooBright) return QStringLiteral("Estourada");
    if (hasClosedEyes)
        return photoEyeState == PhotoEyeState::mixed ? QStringLiteral("Alguém piscando")
                                                     : QStringLiteral("Olhos fechados");
    if (hasUncertainEyes) return QStringLiteral("Olhos incertos");
    if (hasLookingAway) return QStringLiteral("Não olhando");
    if (hasCroppedFace) return QStringLiteral("Rosto cortado");
    if (isTilted) return QStringLiteral("Horizonte torto");
    if (hasProfile) return QStringLiteral("Perfil");
    if (expression == PhotoExpression::smiling) return QStringLiteral("Sorrindo");
    if (expression == PhotoExpression::unwanted) return QStringLiteral("Expressão indesejada");
    // A mixed or neutral expression with no flag ends here; for example, an analysis with 2 faces
    // gives "OK · 2 rosto(s)".
    if (!analysis) return QStringLiteral("OK");
    return QStringLiteral("OK · %1 rosto(s)").arg(analysis->faces.size());
}

namespace {

// The fields every result and every re-scoring derive from the analysis.
void applyDerived(PhotoItem& item, const ImageAnalysis& analysis) {
    const PhotoFlags flags = PhotoFlags::derive(analysis);
    item.hasClosedEyes = flags.hasClosedEyes;
    item.hasUncertainEyes = flags.hasUncertainEyes;
    item.photoEyeState = flags.photoEyeState;
    item.isOutOfFocus = flags.isOutOfFocus;
    item.isTooDark = flags.isTooDark;
    item.isTooBright = flags.isTooBright;
    item.hasLookingAway = flags.hasLookingAway;
    item.hasProfile = flags.hasProfile;
    item.hasCroppedFace = flags.hasCroppedFace;
    item.isTilted = flags.isTilted;
    // The score comes from the analysis itself, not from the derived flags.
    item.combinedScore = analysis.combinedScore();
}

}  // namespace

void PhotoItem::applyAnalysis(const ImageAnalysis& result) {
    applyDerived(*this, result);
    isAnalyzing = false;
    analysisError.reset();
    // The stored copy is what later rederive calls read.
    analysis = result;
    capturedAt = result.capturedAt;
    expression = result.expression;
}

void PhotoItem::rederive() {
    // Without a stored analysis, the flags and score keep their current values.
    if (analysis) applyDerived(*this, *analysis);
}
