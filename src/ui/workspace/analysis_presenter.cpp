/*
 * Turns a photo's analysis and flags into the Portuguese texts and colours the analysis panel
 * shows: state badges, measurement rows, person, face and eye lines, and which body to show. These
 * are free functions without state. Each reads only its arguments and combines them with
 * FaceMetrics and ImageAnalysis helpers, so the panel can rebuild at any time and get the same
 * words.
 */
#include "ui/workspace/analysis_presenter.h"

#include <algorithm>
#include <cmath>

#include "analysis/face_metrics.h"
#include "analysis/photo_flags.h"
#include "analysis/settings_field.h"
#include "ui/kit/system_color.h"
#include "ui/workspace/point_number.h"

namespace AnalysisPresenter {

namespace {

QString yesNo(bool value) {
    return value ? QStringLiteral("Sim") : QStringLiteral("Não");
}

// For example, "Nitidez" with 40 gives "Nitidez (40%)".
QString weighted(const char* label, std::int64_t percent) {
    return QString::fromUtf8(label) + QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%)");
}

// Takes a fraction in 0..1 and shows it as a whole percent, so 0.25 gives "25%".
QString percentOf(double fraction) {
    return PointNumber::fixed(fraction * 100, 0) + QStringLiteral("%");
}

std::vector<Badge> stateBadges(const PhotoItem& item) {
    // While analysis runs, the only badge is "Analisando"; none of the other flags are shown.
    if (item.isAnalyzing) return {{QStringLiteral("Analisando"), SystemColor::secondary()}};
    const bool anyIssue = item.hasClosedEyes || item.hasUncertainEyes || item.isTooDark || item.isTooBright ||
                          item.hasLookingAway || item.hasCroppedFace || item.isTilted;
    // "OK" needs no error, focus and no issue flag. With an error and no other flag, the list
    // comes back empty.
    if (!item.analysisError && !item.isOutOfFocus && !anyIssue)
        return {{QStringLiteral("OK"), SystemColor::green()}};
    std::vector<Badge> out;
    // Issue badges keep this fixed order whatever order the flags were set in.
    if (item.isOutOfFocus) out.push_back({QStringLiteral("Fora de foco"), SystemColor::orange()});
    // A photo where only some eyes are closed (mixed) reads "Alguém piscando" instead of "Olhos
    // fechados".
    if (item.hasClosedEyes)
        out.push_back({item.photoEyeState == PhotoEyeState::mixed ? QStringLiteral("Alguém piscando")
                                                                  : QStringLiteral("Olhos fechados"),
                       SystemColor::red()});
    if (item.hasUncertainEyes) out.push_back({QStringLiteral("Olhos incertos"), SystemColor::orange()});
    if (item.isTooDark) out.push_back({QStringLiteral("Muito escura"), SystemColor::indigo()});
    if (item.isTooBright) out.push_back({QStringLiteral("Estourada"), SystemColor::orange()});
    if (item.hasLookingAway) out.push_back({QStringLiteral("Não olhando"), SystemColor::pink()});
    if (item.hasCroppedFace) out.push_back({QStringLiteral("Rosto cortado"), SystemColor::orange()});
    if (item.isTilted) out.push_back({QStringLiteral("Horizonte torto"), SystemColor::teal()});
    return out;
}

QString faceExpressionWord(FaceExpression expression) {
    switch (expression) {
        case FaceExpression::smiling:
            return QStringLiteral("sorriso");
        case FaceExpression::neutral:
            return QStringLiteral("neutro");
        case FaceExpression::grimace:
            return QStringLiteral("careta");
        case FaceExpression::talking:
            return QStringLiteral("falando");
        case FaceExpression::unknown:
            break;
    }
    // An unknown expression shows a dash, so the face line keeps its place for it.
    return QStringLiteral("—");
}

std::optional<QString> gazeWords(GazeState gaze) {
    switch (gaze) {
        case GazeState::atCamera:
            return QStringLiteral("olhando para a câmera");
        case GazeState::away:
            return QStringLiteral("olhando para o lado");
        case GazeState::unknown:
            break;
    }
    // No value for an unknown gaze, so faceLine leaves that part out.
    return std::nullopt;
}

std::optional<QString> poseWords(HeadPose pose) {
    switch (pose) {
        case HeadPose::frontal:
            return QStringLiteral("de frente");
        case HeadPose::turned:
            return QStringLiteral("virado");
        case HeadPose::profile:
            return QStringLiteral("perfil");
        case HeadPose::lookingDown:
            return QStringLiteral("olhando baixo");
        case HeadPose::tilted:
            return QStringLiteral("cabeça torta");
        case HeadPose::unknown:
            break;
    }
    return std::nullopt;
}

}  // namespace

QString photoEyeStateText(PhotoEyeState state) {
    switch (state) {
        case PhotoEyeState::open:
            return QStringLiteral("Olhos abertos");
        case PhotoEyeState::mixed:
            return QStringLiteral("Alguém piscando");
        case PhotoEyeState::closed:
            return QStringLiteral("Olhos fechados");
        case PhotoEyeState::uncertain:
            return QStringLiteral("Olhos incertos");
        case PhotoEyeState::unknown:
            break;
    }
    // The fallback covers the unknown state.
    return QStringLiteral("Olhos sem leitura");
}

QString eyeStateWord(EyeState state) {
    switch (state) {
        case EyeState::open:
            return QStringLiteral("aberto");
        case EyeState::uncertain:
            return QStringLiteral("incerto");
        case EyeState::closed:
            return QStringLiteral("fechado");
        case EyeState::unknown:
            break;
    }
    // Also the fallback for the unknown state.
    return QStringLiteral("sem leitura");
}

std::vector<Badge> badges(const PhotoItem& item) {
    // State badges come first, then glasses, duplicate, best photo, AI pick and expression, in
    // that order.
    std::vector<Badge> out = stateBadges(item);
    // One glasses badge for the photo if any face wears glasses. A photo without analysis has
    // none.
    const bool glasses =
        item.analysis && std::any_of(item.analysis->faces.begin(), item.analysis->faces.end(),
                                     [](const FaceMeasurement& f) { return f.wearingGlasses; });
    if (glasses) out.push_back({QStringLiteral("Óculos"), SystemColor::blue()});
    // Either a near-identical match or membership in a duplicate group earns the badge.
    if (item.duplicateMatch || item.groupKind == PhotoGroupKind::duplicate)
        out.push_back({QStringLiteral("Duplicata"), SystemColor::purple()});
    if (item.isKeyPhoto) out.push_back({QStringLiteral("Melhor foto"), SystemColor::yellow()});
    if (item.isAIPicked) out.push_back({QStringLiteral("IA"), SystemColor::mint()});
    if (item.expression != PhotoExpression::unknown) {
        // Smiling is green, an unwanted expression orange, and anything else neutral grey.
        const QColor color = item.isSmiling()               ? SystemColor::green()
                             : item.hasUnwantedExpression() ? SystemColor::orange()
                                                            : SystemColor::secondary();
        // expressionText is dereferenced only for an expression that is not unknown.
        out.push_back({*expressionText(item.expression), color});
    }
    return out;
}

std::vector<Row> measurementRows(const ImageAnalysis& a, const ScoreSettings& score) {
    const SharpnessMeasurement& s = a.sharpness;
    const ExposureMeasurement& e = a.exposure;
    const double sharpnessTerm = FaceMetrics::sharpnessTerm(s);
    const PhotoEyeState eyes =
        FaceMetrics::photoEyeState(a.faces, s.landmarksReliable, s.captureQuality, a.url);
    auto fixed2 = [](double v) { return PointNumber::fixed(v, 2); };

    // The fixed rows always appear, in this order: the combined score, the weighted terms with
    // their weights from the score settings, then the counts and flags.
    std::vector<Row> rows{
        {QStringLiteral("Score"), fixed2(a.combinedScore())},
        {weighted("Nitidez", score.sharpnessPercent()), fixed2(sharpnessTerm)},
        {weighted("Olhos abertos", score.openEyesPercent()),
         fixed2(FaceMetrics::eyesTerm(!a.faces.empty(), eyes, s.isBlurry))},
        {weighted("Sorriso", score.smilePercent()), fixed2(FaceMetrics::smileTerm(a.expression))},
        {weighted("Qualidade do rosto", score.captureQualityPercent()), fixed2(a.captureQualityTerm())},
        {weighted("Olhar", score.lookingPercent()), fixed2(ImageAnalysis::gazeTerm(a.faces))},
        {weighted("Pose", score.posePercent()), fixed2(ImageAnalysis::poseTerm(a.faces))},
        {QStringLiteral("Expressão"), expressionText(a.expression).value_or(QStringLiteral("Sem leitura"))},
        {QStringLiteral("Rostos"), QString::number(qulonglong(a.faces.size()))},
        {QStringLiteral("Olhos"), photoEyeStateText(eyes)},
        {QStringLiteral("Fora de foco"), yesNo(s.isBlurry)},
        {QStringLiteral("Muito escura"), yesNo(e.isTooDark)},
        {QStringLiteral("Estourada"), yesNo(e.isTooBright)},
        {QStringLiteral("Luminosidade"), PointNumber::fixed(e.meanLuma, 0) + QStringLiteral(" · ") +
                                             percentOf(e.darkFraction) + QStringLiteral(" escuros · ") +
                                             percentOf(e.brightFraction) + QStringLiteral(" claros") +
                                             (e.measuredOnFace ? QStringLiteral(" (rosto)") : QString())},
        {QStringLiteral("EAR confiável"),
         s.landmarksReliable ? QStringLiteral("Sim") : QStringLiteral("Não (não avaliado)")},
    };
    // The optional rows come after the fixed ones. This row shows the raw capture quality beside
    // the weighted "Qualidade do rosto" term above.
    if (s.captureQuality)
        rows.push_back(
            {QStringLiteral("Qualidade do rosto"), fixed2(static_cast<double>(*s.captureQuality))});
    // Signed with one decimal. " (torto)" is added when isTiltedHorizon judges the angle tilted.
    if (a.horizonDegrees)
        rows.push_back({QStringLiteral("Horizonte"),
                        PointNumber::signedFixed(*a.horizonDegrees, 1) + QStringLiteral("°") +
                            (isTiltedHorizon(a.horizonDegrees) ? QStringLiteral(" (torto)") : QString())});
    // The raw focus measure always closes the table.
    rows.push_back({QStringLiteral("Nitidez (foco)"), PointNumber::fixed(s.laplacianVariance, 1)});
    return rows;
}

std::optional<QString> blurryClosedEyesNote(const ImageAnalysis& analysis) {
    if (!analysis.blurryClosedEyes()) return std::nullopt;
    return QStringLiteral("EAR ignorado: sem foco o landmark das pálpebras não é confiável.");
}

QString personLine(const PersonCluster& person) {
    // For example, a person in 12 photos gives "name · 12 fotos".
    return person.name + QStringLiteral(" · ") + QString::number(qulonglong(person.photoIDs.size())) +
           QStringLiteral(" fotos");
}

std::optional<PersonEyes> personEyes(std::optional<EyeState> state) {
    // No line for a missing or unknown state. Open is grey, uncertain orange and closed red.
    if (!state) return std::nullopt;
    switch (*state) {
        case EyeState::open:
            return PersonEyes{QStringLiteral("nesta foto: aberto"), SystemColor::secondary()};
        case EyeState::uncertain:
            return PersonEyes{QStringLiteral("nesta foto: incerto"), SystemColor::orange()};
        case EyeState::closed:
            return PersonEyes{QStringLiteral("nesta foto: fechado"), SystemColor::red()};
        case EyeState::unknown:
            break;
    }
    return std::nullopt;
}

QString faceLine(const FaceMeasurement& face, int number, const ImageAnalysis& analysis) {
    const SharpnessMeasurement& s = analysis.sharpness;
    // Number, expression and eye state always lead. Glasses, gaze, pose, cropping and close-up
    // follow only when they apply. A smiling frontal face with open eyes reads "Rosto 1 · sorriso
    // · aberto · de frente".
    QStringList parts{QStringLiteral("Rosto ") + QString::number(number), faceExpressionWord(face.expression),
                      eyeStateWord(FaceMetrics::faceEyeState(face.eyes, s.landmarksReliable, s.captureQuality,
                                                             face.wearingGlasses, face.confidence))};
    if (face.wearingGlasses) parts << QStringLiteral("óculos");
    if (const auto gaze = gazeWords(FaceMeasurement::gazeState(face.eyes))) parts << *gaze;
    if (const auto pose = poseWords(FaceMeasurement::headPose(face.yaw, face.pitch, face.roll)))
        parts << *pose;
    if (FaceMeasurement::isCropped(face.pixelBounds, analysis.imageSize)) parts << QStringLiteral("cortado");
    if (face.usedCloseUp) parts << QStringLiteral("close-up");
    return parts.join(QStringLiteral(" · "));
}

QString eyeLine(const EyeMeasurement& eye, const FaceMeasurement& face,
                const SharpnessMeasurement& sharpness) {
    // The side and its EAR with three decimals lead every eye line.
    const QString head = (eye.side == EyeSide::left ? QStringLiteral("Esq") : QStringLiteral("Dir")) +
                         QStringLiteral(" EAR ") + PointNumber::fixed(eye.ear, 3);
    // Without reliable landmarks, the line stops at the raw EAR, with no verdict.
    if (!sharpness.landmarksReliable) return head + QStringLiteral(" (não avaliado)");
    // The eye as the face's verdict weighs it, beside the other eyes of the face.
    const auto at = std::find_if(face.eyes.begin(), face.eyes.end(),
                                 [&eye](const EyeMeasurement& e) { return e.id == eye.id; });
    const std::vector<EyeMeasurement> eyes = at != face.eyes.end() ? face.eyes : std::vector{eye};
    const std::size_t index = at != face.eyes.end() ? std::size_t(at - face.eyes.begin()) : 0;
    const FaceMetrics::EyeReading reading =
        FaceMetrics::eyeReadings(eyes, sharpness.captureQuality, face.wearingGlasses, face.confidence)[index];
    if (reading.state == EyeState::unknown) return head + QStringLiteral(" · sem leitura");
    // What the model said: closed, open, or open with the pupil seen. It is shown beside the
    // opening verdict.
    const QString network = !reading.networkOpen ? QStringLiteral("fechado")
                            : eye.pupilVisible   ? QStringLiteral("aberto, pupila visível")
                                                 : QStringLiteral("aberto");
    return head + QStringLiteral(" · abertura: ") + eyeStateWord(reading.state) +
           QStringLiteral(" · modelo: ") + network;
}

Body body(const PhotoItem& item) {
    // An error wins even over a running analysis, and a running analysis wins over an earlier
    // result.
    if (item.analysisError) return Body::error;
    if (item.isAnalyzing) return Body::analyzing;
    if (item.analysis) return Body::analysis;
    return Body::nothing;
}

}  // namespace AnalysisPresenter
