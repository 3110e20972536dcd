#pragma once

// Resizing helpers shared by the decoders.

#include <opencv2/core/mat.hpp>

namespace imaging {

// Returns `image` itself when maxLongSide <= 0 or its long side is already at most maxLongSide;
// otherwise an area-averaged copy whose long side is exactly maxLongSide and whose short side
// is the proportional size rounded down (at least 1).
cv::Mat scaleToFit(const cv::Mat& image, int maxLongSide);

// Like scaleToFit, for an image that is a reduced rendering of an original of `originalSize`
// (a DCT-scaled JPEG): the target is computed from the original's proportions, so the result is
// the same size as scaleToFit of the original would be.
cv::Mat scaleToFitOriginal(const cv::Mat& image, cv::Size originalSize, int maxLongSide);

// Area-averaged copy scaled by `scale` (0 < scale < 1) with each side floor(side * scale), at
// least 1. Any other scale returns `image` itself.
cv::Mat scaleBy(const cv::Mat& image, double scale);

}  // namespace imaging
