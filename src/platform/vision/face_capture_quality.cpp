#include "platform/vision/face_capture_quality.h"

#include "platform/imaging/image_scaling.h"  // toGray
#include "platform/imaging/noise_level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace FaceCaptureQuality {
namespace {

// The part of the face square the pixel terms read: eyes, nose and mouth, little
// hair or background (fractions of the square, origin top-left).
constexpr double kInnerLeft = 0.2, kInnerRight = 0.8, kInnerTop = 0.2, kInnerBottom = 0.9;
constexpr int kMinInnerSide = 8;
constexpr double kPi = 3.14159265358979323846;

double clamp01(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// Sharpness at the fixed face scale, measured at the image's own scale where
// noise is still white: the weakest of the mean squared differences along the
// four directions (blur along any one of them counts), each less what noise of
// deviation `sigma` adds to it, over the gray variance less the noise's own,
// times (face side / kFaceScale)² — the energy the same face would show
// redrawn at kFaceScale pixels. A small face thus shows little detail, as it
// would enlarged.
double detailTerm(const cv::Mat& gray, double sigma) {
    if (gray.cols < 3 || gray.rows < 2) return 0;
    const double noise = sigma * sigma;
    cv::Scalar mean, stddev;
    cv::meanStdDev(gray, mean, stddev);
    const double variance = stddev[0] * stddev[0] - noise;
    if (!(variance > 1.0)) return 0;  // a flat patch shows nothing
    std::array<double, 4> sums{};     // right, down, down-right, down-left
    for (int y = 0; y + 1 < gray.rows; ++y) {
        const uchar* row = gray.ptr<uchar>(y);
        const uchar* next = gray.ptr<uchar>(y + 1);
        for (int x = 1; x + 1 < gray.cols; ++x) {
            const double c = row[x];
            sums[0] += (row[x + 1] - c) * (row[x + 1] - c);
            sums[1] += (next[x] - c) * (next[x] - c);
            sums[2] += (next[x + 1] - c) * (next[x + 1] - c);
            sums[3] += (next[x - 1] - c) * (next[x - 1] - c);
        }
    }
    const double count = double(gray.rows - 1) * double(gray.cols - 2);
    // Per unit of distance (a diagonal step is √2 long); a difference of two
    // noisy pixels carries twice the noise's variance.
    const double axis = std::min(sums[0], sums[1]) / count - 2 * noise;
    const double diagonal = (std::min(sums[2], sums[3]) / count - 2 * noise) / 2;
    const double toFaceScale = double(gray.cols) * double(gray.rows) / (double(kFaceScale) * kFaceScale);
    const double d = std::max(0.0, std::min(axis, diagonal)) / variance * toFaceScale;
    return 1.0 - std::exp(-d / kDetailScale);
}

double exposureTerm(const cv::Mat& gray) {
    const double m = cv::mean(gray)[0];
    double level = 1;
    if (m < kExposedLow) level = (m - kExposedFloor) / (kExposedLow - kExposedFloor);
    if (m > kExposedHigh) level = (kExposedCeiling - m) / (kExposedCeiling - kExposedHigh);
    int clipped = 0;
    for (int y = 0; y < gray.rows; ++y) {
        const uchar* row = gray.ptr<uchar>(y);
        for (int x = 0; x < gray.cols; ++x) clipped += (row[x] < 8 || row[x] > 247) ? 1 : 0;
    }
    const double share = double(clipped) / double(gray.total());
    return clamp01(level) * (1.0 - share);
}

double frontalnessTerm(const std::optional<double>& yaw, const std::optional<double>& pitch) {
    const auto factor = [](const std::optional<double>& angle) {
        if (!angle || !std::isfinite(*angle)) return 1.0;
        const double c = std::cos(std::clamp(*angle, -kPi / 2, kPi / 2));
        return c * c;
    };
    return factor(yaw) * factor(pitch);
}

}  // namespace

Terms measure(const cv::Mat& image, const FaceSample& face) {
    Terms terms;
    terms.confidence = clamp01(face.confidence);
    terms.frontalness = clamp01(frontalnessTerm(face.yaw, face.pitch));

    const cv::Rect2d& sq = face.square;
    const cv::Rect2d bounds(0, 0, image.cols, image.rows);
    if (image.empty() || !(sq.width > 0 && sq.height > 0)) return terms;
    const double inside = (sq & bounds).area() / sq.area();
    terms.framing = clamp01(inside * inside);

    const cv::Rect2d inner(sq.x + kInnerLeft * sq.width, sq.y + kInnerTop * sq.height,
                           (kInnerRight - kInnerLeft) * sq.width, (kInnerBottom - kInnerTop) * sq.height);
    const cv::Rect2d visible = inner & bounds;
    const cv::Rect pixels(int(std::ceil(visible.x)), int(std::ceil(visible.y)),
                          int(std::floor(visible.x + visible.width) - std::ceil(visible.x)),
                          int(std::floor(visible.y + visible.height) - std::ceil(visible.y)));
    if (pixels.width < kMinInnerSide || pixels.height < kMinInnerSide) return terms;
    cv::Mat gray;
    if (!imaging::toGray(image(pixels), gray)) return terms;

    const double sigma = imaging::noiseSigma(gray);
    terms.detail = clamp01(detailTerm(gray, sigma));
    terms.cleanliness = clamp01(1.0 / (1.0 + (sigma / kNoiseScale) * (sigma / kNoiseScale)));
    terms.exposure = exposureTerm(gray);
    return terms;
}

float combine(const Terms& t) {
    const std::pair<double, double> parts[] = {
        {t.detail, kWeights.detail},         {t.cleanliness, kWeights.cleanliness},
        {t.confidence, kWeights.confidence}, {t.frontalness, kWeights.frontalness},
        {t.exposure, kWeights.exposure},     {t.framing, kWeights.framing},
    };
    double q = 1;
    for (const auto& [value, weight] : parts) q *= std::pow(clamp01(value), weight);
    return float(clamp01(q));
}

float quality(const cv::Mat& image, const FaceSample& face) {
    return combine(measure(image, face));
}

}  // namespace FaceCaptureQuality
