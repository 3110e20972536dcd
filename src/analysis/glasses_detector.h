#pragma once

// Whether a face wears glasses, from four pixel tests on the band across the
// eyes. Pure functions; any thread, several at once; settings read one field at
// a time under the snapshot lock.

#include <QRectF>
#include <opencv2/core/mat.hpp>
#include <utility>

#include "analysis/gray_bitmap.h"

namespace GlassesDetector {

// True when at least `closedEyes.glassesMinSignals` (at least 1) of the four
// signals fire on the eye band of `faceBox` (pixels of `image`). False when the
// detection is switched off or the band is too small to judge.
bool detect(const cv::Mat& image, const QRectF& faceBox);

// The signals, on the eye band's gray bitmap. Regions are fractions of the
// bitmap's width and height.

// Half-open index range of the fraction range (a, b) of a length n.
std::pair<std::int64_t, std::int64_t> span(double a, double b, std::int64_t n);
// The middle (nose bridge) is at least 14 levels darker than the two sides.
bool middleContrast(const GrayBitmap& band);
// One row of the middle columns is at least 16 levels darker than the average row.
bool darkRow(const GrayBitmap& band);
// At least 1.2 % near-white pixels (232 or more) over one eye.
bool brightSpots(const GrayBitmap& band);
// Horizontal edges are at least 1.18 times as strong as vertical ones.
bool horizontalEdges(const GrayBitmap& band);

}  // namespace GlassesDetector
