// Facial expression from lip and brow geometry.

#include <algorithm>
#include <cmath>

#include "analysis/face_metrics.h"
#include "analysis/settings_field.h"

namespace FaceMetrics {

namespace {

std::pair<double, double> verticalExtent(const LandmarkPoints& points) {
    double lo = points.front().y();
    double hi = lo;
    for (const QPointF& p : points) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    return {lo, hi};
}

// Brow height above the top of the eye; nothing when either region is unusable.
std::optional<double> sideGap(const std::optional<LandmarkPoints>& brow,
                              const std::optional<LandmarkPoints>& eye) {
    if (!brow || !eye || brow->size() < 2 || eye->size() < 2) return std::nullopt;
    double sum = 0;
    for (const QPointF& p : *brow) sum += p.y();
    const double browMean = sum / static_cast<double>(brow->size());
    return browMean - verticalExtent(*eye).second;
}

// What the pose network reads, in radians, on a head held level to the camera:
// the mean reading (−5.2°) of the sixteen labelled fixture faces judged level by
// eye in photos that show them with their surroundings (readings from −11.8° to
// 2.8°). Tight face chips are left out: there the network's view, a quarter
// wider than the face on every side, is cut by the photo's border.
constexpr double kLevelPitch = -0.0908;
// Corner lift, in face-box heights, that a head pitched one radian down from
// level adds: the mouth's corners sit further back than its middle, so a head
// bowing raises them in the image, smiling or not. The slope of lift on pitch
// within the labelled smiling (96) and neutral (26) fixture faces, pooled:
// 0.00146 per degree (0.00142 smiling, 0.00153 neutral).
constexpr double kLiftPerPitch = 0.084;

}  // namespace

double levelledLift(double lift, std::optional<double> pitch) {
    if (!pitch || !std::isfinite(*pitch)) return lift;
    return lift - kLiftPerPitch * (kLevelPitch - *pitch);
}

std::optional<double> browEyeGap(const FaceLandmarks& landmarks) {
    const auto left = sideGap(landmarks.leftEyebrow, landmarks.leftEye);
    const auto right = sideGap(landmarks.rightEyebrow, landmarks.rightEye);
    if (left && right) return std::min(*left, *right);
    return left ? left : right;
}

FaceExpression expression(const FaceLandmarks& landmarks, std::optional<double> pitch) {
    if (!landmarks.outerLips || landmarks.outerLips->size() < 4) return FaceExpression::unknown;
    const LandmarkPoints& lips = *landmarks.outerLips;

    std::size_t left = 0;
    std::size_t right = 0;
    for (std::size_t i = 1; i < lips.size(); ++i) {
        if (lips[i].x() < lips[left].x()) left = i;
        if (lips[i].x() > lips[right].x()) right = i;
    }
    const QPointF cornerL = lips[left];
    const QPointF cornerR = lips[right];
    const double width = cornerR.x() - cornerL.x();
    if (!(width > 0.00001)) return FaceExpression::unknown;

    // Middle height: mean y of the points near the mouth's horizontal centre.
    const auto [lowest, highest] = verticalExtent(lips);
    const double cx = (cornerL.x() + cornerR.x()) / 2;
    const double band = ANALYSIS_SETTING(expression.centerBand) * width;
    double bandSum = 0;
    int bandCount = 0;
    for (const QPointF& p : lips) {
        if (std::fabs(p.x() - cx) <= band) {
            bandSum += p.y();
            ++bandCount;
        }
    }
    const double middle = bandCount > 0 ? bandSum / bandCount : (lowest + highest) / 2;

    double openness = (highest - lowest) / width;
    if (landmarks.innerLips && landmarks.innerLips->size() >= 4) {
        const auto [innerLow, innerHigh] = verticalExtent(*landmarks.innerLips);
        const double inner = (innerHigh - innerLow) / width;
        if (inner >= openness) openness = inner;
    }
    const double lift = levelledLift((cornerL.y() + cornerR.y()) / 2 - middle, pitch);

    const auto gap = browEyeGap(landmarks);
    const bool browsPressed = gap && ANALYSIS_SETTING(expression.grimaceBrowGap) > *gap;

    if (openness > ANALYSIS_SETTING(expression.talkingOpenness))
        return lift > ANALYSIS_SETTING(expression.talkingSmileLift) ? FaceExpression::smiling
                                                                    : FaceExpression::talking;
    const double smileLift = ANALYSIS_SETTING(expression.smileLift);
    if (lift > smileLift) return FaceExpression::smiling;
    if (lift < ANALYSIS_SETTING(expression.grimaceLift)) return FaceExpression::grimace;
    if (browsPressed && lift <= 0.35 * smileLift) return FaceExpression::grimace;
    return FaceExpression::neutral;
}

PhotoExpression photoExpression(const std::vector<FaceMeasurement>& faces) {
    bool anyKnown = false;
    bool smile = false;
    bool unwanted = false;
    for (const FaceMeasurement& face : faces) {
        switch (face.expression) {
            case FaceExpression::unknown:
                continue;
            case FaceExpression::smiling:
                smile = true;
                break;
            case FaceExpression::grimace:
            case FaceExpression::talking:
                unwanted = true;
                break;
            case FaceExpression::neutral:
                break;
        }
        anyKnown = true;
    }
    if (!anyKnown) return PhotoExpression::unknown;
    if (unwanted) return smile ? PhotoExpression::mixed : PhotoExpression::unwanted;
    return smile ? PhotoExpression::smiling : PhotoExpression::neutral;
}

}  // namespace FaceMetrics
