#pragma once

// Face capture quality: how well one face was captured, from 0 (unusable) to
// 1 (sharp, clean, frontal, well exposed, whole), measured from what the face
// pass already has: the image, the face's square, the detector's confidence
// and the head pose. No model of its own.
//
// Each of six terms lies in 0…1 and falls as its degradation grows:
//
//   detail       sharpness at a fixed face scale. On the face's inner square
//                (eyes, nose, mouth) at the image's own scale: the weakest of
//                the mean squared differences between neighbours along the
//                four directions (blur along any one of them counts), less the
//                share the measured noise adds, over the gray variance (so
//                contrast and exposure do not count), times (inner side /
//                kFaceScale)², which is the energy the face would show redrawn
//                kFaceScale pixels wide: D. detail = 1 − exp(−D / kDetailScale).
//                A small face thus shows little detail, as it would enlarged.
//   cleanliness  noise of the inner square at the image's own scale: σ in gray
//                levels from the median absolute response of the 3 × 3
//                Laplacian difference mask (Immerkær's estimate, made robust to
//                edges by the median); 1 / (1 + (σ / kNoiseScale)²).
//   confidence   the detector's confidence, as given.
//   frontalness  cos²(yaw) × cos²(pitch), each angle clamped to ±90°; a missing
//                or non-finite angle counts as 0.
//   exposure     from the inner square's mean gray m: 1 between kExposedLow
//                and kExposedHigh, falling linearly to 0 at kExposedFloor and
//                kExposedCeiling; times (1 − the share of pixels at 0…7 or
//                248…255, where detail is lost).
//   framing      the share of the face square's area inside the image, squared.
//
// The quality is their weighted geometric mean, Π termᵢ^wᵢ with the weights of
// kWeights (summing to 1): a term at 0 makes the quality 0, and halving one
// term lowers the quality by the factor 2^−wᵢ whatever the others are.
//
// Pure functions of their arguments; safe to call from any number of threads.

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>
#include <optional>

namespace FaceCaptureQuality {

inline constexpr int kFaceScale = 128;         // inner-square side the detail is expressed at
inline constexpr double kDetailScale = 0.02;   // D at which detail is 1 − 1/e
inline constexpr double kNoiseScale = 9.0;     // σ (gray levels) at which cleanliness is 0.5
inline constexpr double kExposedFloor = 15.0;  // mean gray at which exposure reaches 0
inline constexpr double kExposedLow = 80.0;    // from here up to kExposedHigh: exposure 1
inline constexpr double kExposedHigh = 185.0;
inline constexpr double kExposedCeiling = 250.0;  // mean gray at which exposure reaches 0

struct Weights {
    double detail = 0.30;
    double cleanliness = 0.15;
    double confidence = 0.10;
    double frontalness = 0.20;
    double exposure = 0.15;
    double framing = 0.10;
};
inline constexpr Weights kWeights{};

// What is known of one face.
struct FaceSample {
    // The face square in pixels of the image (origin top-left): brows to chin,
    // ear to ear. May reach beyond the image.
    cv::Rect2d square;
    float confidence = 0;         // 0…1
    std::optional<double> yaw;    // radians
    std::optional<double> pitch;  // radians
};

struct Terms {
    double detail = 0;
    double cleanliness = 0;
    double confidence = 0;
    double frontalness = 0;
    double exposure = 0;
    double framing = 0;
};

// The six terms of a face in an 8-bit BGR or gray image. A face whose inner
// square has less than 8 × 8 pixels inside the image gets 0 for the three
// pixel terms (detail, cleanliness, exposure).
Terms measure(const cv::Mat& image, const FaceSample& face);

// The weighted geometric mean of the terms, each clamped to 0…1 (not a number
// counts as 0).
float combine(const Terms& terms);

// combine(measure(image, face)).
float quality(const cv::Mat& image, const FaceSample& face);

}  // namespace FaceCaptureQuality
