/*
 * Turns a photo's raw face, sharpness, exposure and horizon measurements into categorical states
 * and yes/no flags, using the current analysis settings as thresholds. Per-face rules classify
 * head pose, gaze and border cropping. ImageAnalysis members aggregate those rules over all faces,
 * and PhotoFlags::derive gathers every flag for one photo in a single pass. Because thresholds are
 * read at each call, deriving again after a settings change gives updated flags.
 */
#include "analysis/photo_flags.h"

#include <cmath>

#include "analysis/face_metrics.h"
#include "analysis/settings_field.h"

HeadPose FaceMeasurement::headPose(std::optional<double> yaw, std::optional<double> pitch,
                                   std::optional<double> roll) {
    // The pose is unknown only when all three angles are absent; any missing angle counts as 0.
    if (!yaw && !pitch && !roll) return HeadPose::unknown;
    const double y = std::fabs(yaw.value_or(0));
    // Pitch keeps its sign, so only looking down (negative pitch) is tested, while yaw and roll
    // count in either direction.
    const double p = pitch.value_or(0);
    const double r = std::fabs(roll.value_or(0));
    // The order decides ties: a face that is both strongly turned and looking down is reported as
    // profile.
    if (y >= ANALYSIS_SETTING(face.profileYaw)) return HeadPose::profile;
    if (p <= -ANALYSIS_SETTING(face.downPitch)) return HeadPose::lookingDown;
    if (r >= ANALYSIS_SETTING(face.tiltRoll)) return HeadPose::tilted;
    if (y >= ANALYSIS_SETTING(face.frontalYaw)) return HeadPose::turned;
    return HeadPose::frontal;
}

GazeState FaceMeasurement::gazeState(const std::vector<EyeMeasurement>& eyes) {
    double sumX = 0;
    double sumY = 0;
    int count = 0;
    for (const EyeMeasurement& eye : eyes) {
        if (!eye.pupilOffsetX || !eye.pupilOffsetY) continue;
        sumX += *eye.pupilOffsetX;
        sumY += *eye.pupilOffsetY;
        ++count;
    }
    if (count == 0) return GazeState::unknown;
    const double mx = sumX / count;
    const double my = sumY / count;
    const double t = ANALYSIS_SETTING(face.gazeTolerance);
    // The horizontal mean uses the tolerance t and the vertical mean uses 1.3·t. With t = 0.2, a
    // mean of (0.1, 0.25) is atCamera and (0.1, 0.3) is away. A NaN in x counts as away.
    if (std::isnan(mx) || std::fabs(mx) > t) return GazeState::away;
    return std::fabs(my) <= 1.3 * t ? GazeState::atCamera : GazeState::away;
}

bool FaceMeasurement::isCropped(const QRectF& box, const QSizeF& imageSize) {
    const double w = imageSize.width();
    const double h = imageSize.height();
    // An image of 8 pixels or fewer on a side never reports a cropped face.
    if (w <= 8 || h <= 8) return false;
    const double margin = ANALYSIS_SETTING(face.edgeMargin);
    const double mx = margin * w;
    const double my = margin * h;
    // Taking the min and max accepts boxes stored with a negative width or height.
    const double left = std::min(box.x(), box.x() + box.width());
    const double right = std::max(box.x(), box.x() + box.width());
    const double top = std::min(box.y(), box.y() + box.height());
    const double bottom = std::max(box.y(), box.y() + box.height());
    // With a margin of 0.02 and a width of 1000, the band is 20 pixels, so a box whose left edge
    // is at 15 counts as cropped.
    return left <= mx || top <= my || right >= w - mx || bottom >= h - my;
}

bool ImageAnalysis::hasLookingAway() const {
    for (const FaceMeasurement& face : faces)
        if (FaceMeasurement::gazeState(face.eyes) == GazeState::away) return true;
    return false;
}

bool ImageAnalysis::hasProfile() const {
    for (const FaceMeasurement& face : faces) {
        const HeadPose pose = FaceMeasurement::headPose(face.yaw, face.pitch, face.roll);
        if (pose == HeadPose::profile || pose == HeadPose::lookingDown) return true;
    }
    return false;
}

bool ImageAnalysis::blurryClosedEyes() const {
    if (!sharpness.isBlurry || faces.empty()) return false;
    for (const FaceMeasurement& face : faces) {
        // Judged as if the landmarks could be trusted: would the discarded reading say closed?
        if (FaceMetrics::faceEyeState(face.eyes, true, sharpness.captureQuality, face.wearingGlasses,
                                      face.confidence) == EyeState::closed)
            return true;
    }
    return false;
}

QString ImageAnalysis::duplicateNote(const DuplicateMatch& match) {
    const bool identical =
        match.distance <= static_cast<float>(ANALYSIS_SETTING(duplicate.identicalDistance));
    return QStringLiteral("Já existe uma foto ") +
           (identical ? QStringLiteral("idêntica") : QStringLiteral("quase idêntica")) +
           QStringLiteral(": ") + match.otherFileName;
}

bool isTiltedHorizon(const std::optional<double>& horizonDegrees) {
    // An unmeasured horizon is never tilted.
    return horizonDegrees && std::fabs(*horizonDegrees) >= ANALYSIS_SETTING(face.horizonDegrees);
}

bool anyFaceCropped(const ImageAnalysis& analysis) {
    for (const FaceMeasurement& face : analysis.faces)
        if (FaceMeasurement::isCropped(face.pixelBounds, analysis.imageSize)) return true;
    return false;
}

PhotoFlags PhotoFlags::derive(const ImageAnalysis& a) {
    PhotoFlags f;
    f.photoEyeState =
        FaceMetrics::photoEyeState(a.faces, a.sharpness.landmarksReliable, a.sharpness.captureQuality, a.url);
    // Both mixed and closed photos count as having closed eyes, so one closed face among open ones
    // is enough.
    f.hasClosedEyes = f.photoEyeState == PhotoEyeState::mixed || f.photoEyeState == PhotoEyeState::closed;
    f.hasUncertainEyes = f.photoEyeState == PhotoEyeState::uncertain;
    f.isOutOfFocus = a.sharpness.isBlurry;
    f.isTooDark = a.exposure.isTooDark;
    f.isTooBright = a.exposure.isTooBright;
    f.hasLookingAway = a.hasLookingAway();
    f.hasProfile = a.hasProfile();
    f.hasCroppedFace = anyFaceCropped(a);
    f.isTilted = isTiltedHorizon(a.horizonDegrees);
    f.expression = a.expression;
    return f;
}
