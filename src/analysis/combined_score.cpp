// The combined keeper score of a photo and its terms.

#include <algorithm>
#include <cmath>

#include "analysis/face_metrics.h"
#include "analysis/photo_flags.h"
#include "analysis/settings_field.h"

// A blurry photo's variance is first capped at focus.blurScore, then divided by focus.scoreCap and
// capped at 1. With a cap of 600, a variance of 300 gives 0.5; if the photo is blurry with
// blurScore 50, it gives 50/600. A NaN quotient such as 0/0 counts as fully sharp.
double FaceMetrics::sharpnessTerm(const SharpnessMeasurement& sharpness) {
    double value = sharpness.laplacianVariance;
    if (sharpness.isBlurry) value = std::min(value, ANALYSIS_SETTING(focus.blurScore));
    const double quotient = value / ANALYSIS_SETTING(focus.scoreCap);
    return std::isnan(quotient) ? 1.0 : std::min(quotient, 1.0);
}

double FaceMetrics::eyesTerm(bool hasFaces, PhotoEyeState state, bool isBlurry) {
    // Without faces the eye state is ignored and a settings value is used instead.
    if (!hasFaces) return ANALYSIS_SETTING(score.openEyesWhenNoFace);
    switch (state) {
        case PhotoEyeState::open:
            return isBlurry ? ANALYSIS_SETTING(score.openEyesWhenBlurry) : 1.0;
        case PhotoEyeState::mixed:
            return 0.2;
        case PhotoEyeState::closed:
            return 0.0;
        case PhotoEyeState::uncertain:
            return ANALYSIS_SETTING(score.openEyesWhenUncertain);
        case PhotoEyeState::unknown:
            return isBlurry ? ANALYSIS_SETTING(score.openEyesWhenBlurry)
                            : ANALYSIS_SETTING(score.openEyesWhenUncertain);
    }
    return ANALYSIS_SETTING(score.openEyesWhenUncertain);
}

double FaceMetrics::smileTerm(PhotoExpression expression) {
    switch (expression) {
        case PhotoExpression::smiling:
            return ANALYSIS_SETTING(score.smileWhenSmiling);
        case PhotoExpression::mixed:
            return ANALYSIS_SETTING(score.smileWhenMixed);
        case PhotoExpression::neutral:
            return ANALYSIS_SETTING(score.smileWhenNeutral);
        case PhotoExpression::unwanted:
            return ANALYSIS_SETTING(score.smileWhenUnwanted);
        case PhotoExpression::unknown:
            return ANALYSIS_SETTING(score.smileWhenUnknown);
    }
    return ANALYSIS_SETTING(score.smileWhenUnknown);
}

// Takes the highest capture quality among the faces, then falls back to the photo-level value,
// then to a setting. The result is clamped to 0…1, and the negated comparison maps NaN and
// negatives to 0.
double ImageAnalysis::captureQualityTerm() const {
    std::optional<float> q;
    for (const FaceMeasurement& face : faces)
        if (face.captureQuality && (!q || *face.captureQuality > *q)) q = face.captureQuality;
    if (!q) q = sharpness.captureQuality;
    if (!q) return ANALYSIS_SETTING(score.captureQualityWhenMissing);
    const double v = static_cast<double>(*q);
    if (!(v >= 0)) return 0;
    return std::min(v, 1.0);
}

// Faces with unknown gaze are left out. For example, three faces with one unknown and one of the
// other two at the camera give 0.45. No known face gives 0.5.
double ImageAnalysis::gazeTerm(const std::vector<FaceMeasurement>& faces) {
    int known = 0;
    int atCamera = 0;
    for (const FaceMeasurement& face : faces) {
        const GazeState g = FaceMeasurement::gazeState(face.eyes);
        if (g == GazeState::unknown) continue;
        ++known;
        if (g == GazeState::atCamera) ++atCamera;
    }
    if (known == 0) return 0.5;
    if (atCamera == known) return 1.0;
    if (atCamera == 0) return 0.2;
    return 0.45;
}

// Averages the per-face pose values over faces whose pose is known. A frontal face and a profile
// give (1.0 + 0.2) / 2 = 0.6.
double ImageAnalysis::poseTerm(const std::vector<FaceMeasurement>& faces) {
    double sum = 0;
    int known = 0;
    for (const FaceMeasurement& face : faces) {
        double value = 0;
        switch (FaceMeasurement::headPose(face.yaw, face.pitch, face.roll)) {
            case HeadPose::frontal:
                value = 1.0;
                break;
            case HeadPose::turned:
                value = 0.55;
                break;
            case HeadPose::profile:
                value = 0.2;
                break;
            case HeadPose::lookingDown:
                value = 0.3;
                break;
            case HeadPose::tilted:
                value = 0.4;
                break;
            case HeadPose::unknown:
                continue;
        }
        sum += value;
        ++known;
    }
    return known == 0 ? 0.5 : sum / known;
}

double ImageAnalysis::combinedScore() const {
    const double s = FaceMetrics::sharpnessTerm(sharpness);
    const PhotoEyeState eyes =
        FaceMetrics::photoEyeState(faces, sharpness.landmarksReliable, sharpness.captureQuality, url);
    const double e = FaceMetrics::eyesTerm(!faces.empty(), eyes, sharpness.isBlurry);
    const double m = FaceMetrics::smileTerm(expression);
    const double q = captureQualityTerm();
    const double l = gazeTerm(faces);
    const double p = poseTerm(faces);

    const double wS = ANALYSIS_SETTING(score.sharpnessWeight);
    const double wE = ANALYSIS_SETTING(score.openEyesWeight);
    const double wM = ANALYSIS_SETTING(score.smileWeight);
    const double wQ = ANALYSIS_SETTING(score.captureQualityWeight);
    const double wL = ANALYSIS_SETTING(score.lookingWeight);
    const double wP = ANALYSIS_SETTING(score.poseWeight);
    const double sum = wS + wE + wM + wQ + wL + wP;
    // A weight sum below 0.0001, including zero or a negative sum, is replaced by 0.0001 so the
    // division never divides by zero.
    const double total = sum >= 0.0001 ? sum : 0.0001;

    // With all weights at 1 and terms 1, 1, 0.5, 0.5, 0.5, 1, the score is 4.5 / 6 = 0.75. A
    // too-dark penalty of 0.8 then gives 0.6, and the penalties multiply when several apply.
    double score = (s * wS + e * wE + m * wM + q * wQ + l * wL + p * wP) / total;
    if (exposure.isTooDark) score *= ANALYSIS_SETTING(exposure.scorePenalty);
    if (exposure.isTooBright) score *= ANALYSIS_SETTING(exposure.brightScorePenalty);
    if (anyFaceCropped(*this)) score *= ANALYSIS_SETTING(score.croppedPenalty);
    if (isTiltedHorizon(horizonDegrees)) score *= ANALYSIS_SETTING(score.tiltedPenalty);
    return score;
}
