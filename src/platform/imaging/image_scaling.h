#pragma once

// Resizing and gray conversion shared by the decoders and the analysis.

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

// Area-averaged resize: each output pixel is the mean of the source area it
// covers, partly covered source pixels weighted by how much of them it covers
// (OpenCV's INTER_AREA, to within one level; several times faster when a side
// shrinks by a non-integer factor). 8-bit images of 1, 3 or 4 channels that
// shrink or keep each side; anything else goes to cv::resize with INTER_AREA.
// `size` must be at least 1 × 1.
cv::Mat areaResize(const cv::Mat& image, cv::Size size);

// An 8-bit gray, BGR or BGRA image in gray, written into `gray` (whose buffer is
// kept when it already has the image's size and CV_8UC1). False, `gray`
// untouched, for any other channel count.
bool toGray(const cv::Mat& image, cv::Mat& gray);

}  // namespace imaging
