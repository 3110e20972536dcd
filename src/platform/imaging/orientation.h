#pragma once

// EXIF orientation: reading it from raw EXIF bytes and applying it to pixels.

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <cstdint>

namespace imaging {

// Returns a copy of `image` turned upright for EXIF orientation 1…8 (1 and any other value: the
// image itself, shared). Works on any Mat type.
cv::Mat applyOrientation(const cv::Mat& image, int orientation);

// The orientation (1…8) stored in IFD0 of an EXIF block, given either the TIFF structure
// itself or an APP1 payload starting with "Exif\0\0". Gives 1 when the block is malformed,
// truncated or has no valid orientation. Never reads outside [data, data + size).
int exifOrientation(const std::uint8_t* data, std::size_t size);

// The EXIF orientation equivalent to a LibRaw/dcraw `flip` value (0…7); 1 for anything else.
int orientationFromRawFlip(int flip);

}  // namespace imaging
