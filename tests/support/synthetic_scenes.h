#pragma once

// Synthetic scenes for the vision tests.

#include <opencv2/core/mat.hpp>

namespace test_support {

// A landscape, 8-bit BGR: bright sky above, darker textured ground below, the
// boundary through the centre rising by `degrees` from left to right
// (anti-aliased), with mild sensor noise.
cv::Mat tiltedLandscape(double degrees, int width = 1200, int height = 800, unsigned seed = 7);

}  // namespace test_support
