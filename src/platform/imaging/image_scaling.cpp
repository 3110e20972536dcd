/*
 * Fits images under a long-side bound. fittedSize takes the target from an original's proportions,
 * and fitOriginalSize clips it to a possibly reduced rendering. The scaling functions return the
 * input Mat itself when no shrink is needed, otherwise an areaResize copy. toGray converts by
 * channel count.
 */
#include "platform/imaging/image_scaling.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace imaging {

namespace {

// The size of `original` fitted into maxLongSide, or `original` itself when it already fits.
cv::Size fittedSize(cv::Size original, int maxLongSide) {
    const int longSide = std::max(original.width, original.height);
    if (maxLongSide <= 0 || longSide <= maxLongSide) return original;
    // Products are taken in 64 bits and rounded down, at least 1: 4000×3000 at 1000 gives
    // 1000×750, and 10000×1 gives 1000×1.
    const auto shortScaled = [&](int side) {
        return std::max(1, static_cast<int>(std::int64_t{side} * maxLongSide / longSide));
    };
    // A square takes maxLongSide on both sides, the width directly and the height through
    // shortScaled.
    return {original.width >= original.height ? maxLongSide : shortScaled(original.width),
            original.height > original.width ? maxLongSide : shortScaled(original.height)};
}

}  // namespace

cv::Mat scaleToFit(const cv::Mat& image, int maxLongSide) {
    return scaleToFitOriginal(image, image.size(), maxLongSide);
}

cv::Size fitOriginalSize(cv::Size size, cv::Size originalSize, int maxLongSide) {
    cv::Size target = fittedSize(originalSize, maxLongSide);
    // Never enlarge: when the rendering is already no larger than the target, keep it.
    if (size.width <= target.width && size.height <= target.height) return size;
    // Each side is clipped to the target, never grown: a 1000×750 rendering of a 4000×3000
    // original at 800 gives 800×600.
    return {std::min(target.width, size.width), std::min(target.height, size.height)};
}

cv::Mat scaleToFitOriginal(const cv::Mat& image, cv::Size originalSize, int maxLongSide) {
    if (image.empty()) return image;
    const cv::Size target = fitOriginalSize(image.size(), originalSize, maxLongSide);
    if (target == image.size()) return image;
    return areaResize(image, target);
}

cv::Mat scaleBy(const cv::Mat& image, double scale) {
    if (image.empty() || !(scale > 0.0 && scale < 1.0)) return image;
    const int w = std::max(1, static_cast<int>(std::floor(image.cols * scale)));
    const int h = std::max(1, static_cast<int>(std::floor(image.rows * scale)));
    // A 1×1 image floors to 0 on each side, is clamped back to 1 and is returned as is.
    if (w == image.cols && h == image.rows) return image;
    return areaResize(image, cv::Size(w, h));
}

bool toGray(const cv::Mat& image, cv::Mat& gray) {
    switch (image.channels()) {
        case 1:
            image.copyTo(gray);
            return true;
        case 3:
            cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
            return true;
        case 4:
            cv::cvtColor(image, gray, cv::COLOR_BGRA2GRAY);
            return true;
        default:
            return false;
    }
}

}  // namespace imaging
