#pragma once

// Horizon detection: the tilt of the photo's dominant long, near-horizontal
// straight edge (a horizon, a sea line, a floor or table edge seen straight on).
//
// Only OpenCV's edge and line tools are used; no state is kept, so it may be
// called from any number of threads at once.

#include <optional>

namespace cv {
class Mat;
}

namespace HorizonDetector {

// Lines steeper than this (degrees from horizontal) are never taken as a horizon.
inline constexpr double kMaxTiltDegrees = 30.0;

// The horizon's angle in radians, positive when the line rises from left to
// right (counterclockwise, y up), for an 8-bit BGR, BGRA or gray image (row 0 at
// the top). Nothing when the evidence is weak: no long near-horizontal line, or
// long lines that disagree on the angle. A wrong tilt is worse than none, so
// the detector rather says nothing.
std::optional<double> detect(const cv::Mat& image);

}  // namespace HorizonDetector
