#pragma once

// EXIF orientation applied to pixels (it is read by readExifOrientation, image_metadata.h).

#include <opencv2/core/mat.hpp>

namespace imaging {

// Returns a copy of `image` turned upright for EXIF orientation 1…8 (1 and any other value: the
// image itself, shared). Works on any Mat type.
cv::Mat applyOrientation(const cv::Mat& image, int orientation);

// The EXIF orientation equivalent to a LibRaw/dcraw `flip` value (0…7); 1 for anything else.
int orientationFromRawFlip(int flip);

}  // namespace imaging
