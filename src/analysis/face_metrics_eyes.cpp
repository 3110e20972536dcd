// Eye openness, pupils, gray bitmaps and resizing.

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "analysis/face_metrics.h"
#include "analysis/settings_field.h"
#include "platform/imaging/image_scaling.h"

namespace FaceMetrics {

namespace {

// Widths and heights at or below this count as zero, so no ratio below divides by a vanishing
// extent.
constexpr double kMinExtent = 0.00001;

struct EyeBox {
    double minX, maxX, minY, maxY;
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
};

// The box starts from the first point, so the set must not be empty; every caller checks the point
// count first.
EyeBox boxOf(const LandmarkPoints& points) {
    EyeBox b{points.front().x(), points.front().x(), points.front().y(), points.front().y()};
    for (const QPointF& p : points) {
        b.minX = std::min(b.minX, p.x());
        b.maxX = std::max(b.maxX, p.x());
        b.minY = std::min(b.minY, p.y());
        b.maxY = std::max(b.maxY, p.y());
    }
    return b;
}

// The pupil point and the eye box when both are usable.
std::optional<std::pair<QPointF, EyeBox>> pupilAndBox(const std::optional<LandmarkPoints>& pupilRegion,
                                                      const LandmarkPoints& eye) {
    // The pupil is the first point of its region, and the eye needs at least three points to give
    // a box.
    if (!pupilRegion || pupilRegion->empty() || eye.size() < 3) return std::nullopt;
    const EyeBox box = boxOf(eye);
    // The negated comparisons also reject NaN extents.
    if (!(box.width() > kMinExtent) || !(box.height() > kMinExtent)) return std::nullopt;
    return std::make_pair(pupilRegion->front(), box);
}

}  // namespace

// Opening of the eye relative to its width: at each sample fraction s, a column at xL + s·dx
// collects the points within halfWidth, and its vertical spread is the opening; the mean opening
// is divided by the corner distance w. Example: corners (0,0) and (10,0) give w = 10; with one
// sample 0.5 and a half width of 1, points at (5,2) and (5,6) give 4 / 10 = 0.4.
double eyeAspectRatio(const LandmarkPoints& eye) {
    const std::size_t n = eye.size();
    // With fewer than four points the result is 0.
    if (n < 4) return 0;
    // Corners: the first point with the smallest and with the largest x.
    std::size_t left = 0;
    // The comparisons are strict, so on ties the earliest point stays the corner.
    std::size_t right = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (eye[i].x() < eye[left].x()) left = i;
        if (eye[i].x() > eye[right].x()) right = i;
    }
    const double xL = eye[left].x();
    // Columns are placed along the horizontal span dx, but the divisor w is the full corner
    // distance, so a tilted eye reads slightly less open.
    const double dx = eye[right].x() - xL;
    const double w = std::hypot(dx, eye[right].y() - eye[left].y());
    if (!(w > kMinExtent)) return 0;

    const std::vector<double> samples = ANALYSIS_SETTING(closedEyes.verticalSamples);
    const double halfWidth = ANALYSIS_SETTING(closedEyes.verticalSampleWidth) * w;
    double openingSum = 0;
    int kept = 0;
    for (const double s : samples) {
        const double cx = xL + s * dx;
        bool any = false;
        double lo = 0;
        double hi = 0;
        for (const QPointF& p : eye) {
            // The negated test also skips a point whose x is NaN.
            if (!(std::fabs(p.x() - cx) <= halfWidth)) continue;
            if (!any) {
                lo = hi = p.y();
                any = true;
            } else {
                lo = std::min(lo, p.y());
                hi = std::max(hi, p.y());
            }
        }
        // A column that catches no point is left out of the mean rather than counted as closed.
        if (!any) continue;
        openingSum += hi - lo;
        ++kept;
    }
    double ear;
    if (kept > 0) {
        ear = openingSum / kept / w;
    } else {
        // No column caught any point: the box height over w stands in.
        const EyeBox box = boxOf(eye);
        ear = box.height() / w;
    }
    // NaN or infinite ratios come back as 0.
    return std::isfinite(ear) ? ear : 0;
}

bool pupil(const std::optional<LandmarkPoints>& pupilRegion, const LandmarkPoints& eye) {
    if (!ANALYSIS_SETTING(closedEyes.usePupil)) return false;
    const auto found = pupilAndBox(pupilRegion, eye);
    if (!found) return false;
    const auto& [p, box] = *found;
    // The pupil must lie strictly inside the box shrunk by 12% on each side; for a box 50 wide the
    // inset is 6.
    const double insetX = 0.12 * box.width();
    const double insetY = 0.12 * box.height();
    return box.minX + insetX < p.x() && p.x() < box.maxX - insetX && box.minY + insetY < p.y() &&
           p.y() < box.maxY - insetY;
}

std::optional<std::pair<double, double>> pupilOffset(const std::optional<LandmarkPoints>& pupilRegion,
                                                     const LandmarkPoints& eye) {
    const auto found = pupilAndBox(pupilRegion, eye);
    if (!found) return std::nullopt;
    const auto& [p, box] = *found;
    // Offsets are relative to the box centre and size, so the edges sit at ±0.5; for a box
    // spanning x 10..30 and a pupil at x 25, x = (25 − 20) / 20 = 0.25.
    const double x = (p.x() - (box.minX + box.maxX) / 2) / box.width();
    const double y = (p.y() - (box.minY + box.maxY) / 2) / box.height();
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return std::make_pair(x, y);
}

std::optional<GrayBitmap> grayBitmap(const cv::Mat& image) {
    // Only 8-bit images of at least 4 × 4 are converted.
    if (image.empty() || image.dims != 2 || image.cols < 4 || image.rows < 4) return std::nullopt;
    if (image.depth() != CV_8U) return std::nullopt;
    GrayBitmap bitmap;
    bitmap.width = image.cols;
    bitmap.height = image.rows;
    // The buffer gets its final size before a Mat wraps it; resizing it later would leave that Mat
    // pointing at freed memory.
    bitmap.pixels.resize(static_cast<std::size_t>(image.cols) * static_cast<std::size_t>(image.rows));
    // Rendered straight into the bitmap's own buffer: cvtColor/copyTo keep a
    // destination of the right size and type.
    cv::Mat gray(image.rows, image.cols, CV_8UC1, bitmap.pixels.data());
    // A failed conversion gives no bitmap.
    if (!imaging::toGray(image, gray)) return std::nullopt;
    return bitmap;
}

// Scales the image so its longer side becomes longSide, keeping the aspect ratio up to rounding.
cv::Mat resizedImage(const cv::Mat& image, double longSide) {
    const int longest = std::max(image.cols, image.rows);
    // Degenerate input and an unusable longSide both return the input Mat itself, which shares its
    // pixel data.
    if (longest < 2 || image.empty()) return image;
    if (!std::isfinite(longSide) || !(longSide > 0)) return image;
    const double s = longSide / longest;
    // Scales within 5% of 1 are skipped: a longest side of 1000 asked for 1040 gives s = 1.04 and
    // no resize.
    if (std::fabs(s - 1) <= 0.05) return image;
    // Each side at least 16 and at most a size OpenCV can hold comfortably.
    constexpr double kMaxSide = 32768;
    const auto side = [&](int current) {
        // Each side is floored, then clamped to 16..32768, so a clamped side breaks the exact
        // aspect ratio.
        return static_cast<int>(std::clamp(std::floor(current * s), 16.0, kMaxSide));
    };
    const cv::Size size(side(image.cols), side(image.rows));
    // Shrinking goes through area averaging; enlarging uses bicubic interpolation.
    if (s < 1) return imaging::areaResize(image, size);
    cv::Mat out;
    cv::resize(image, out, size, 0, 0, cv::INTER_CUBIC);
    return out;
}

}  // namespace FaceMetrics
