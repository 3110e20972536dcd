#pragma once

// Synthetic scenes for the vision tests.

#include <opencv2/core/mat.hpp>

namespace test_support {

// A landscape, 8-bit BGR: bright sky above, darker textured ground below, the
// boundary through the centre rising by `degrees` from left to right
// (anti-aliased), with mild sensor noise.
cv::Mat tiltedLandscape(double degrees, int width = 1200, int height = 800, unsigned seed = 7);

// A colourful scene (shapes on a gradient), 8-bit BGR, decided by `seed`;
// `shift` moves the whole scene right by that many pixels, as a frame of the
// same burst would.
cv::Mat shapesScene(int seed, int shift = 0, int width = 960, int height = 640);

}  // namespace test_support
