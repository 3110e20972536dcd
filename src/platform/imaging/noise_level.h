#pragma once

// Sensor noise of an 8-bit gray image.

#include <opencv2/core/mat.hpp>

namespace imaging {

// The deviation σ, in gray levels, of the white noise in `gray` (CV_8UC1),
// by Immerkær's estimate made robust to edges and texture: the response of
// N = [1 −2 1; −2 4 −2; 1 −2 1] to white noise of deviation σ has a deviation
// of 6σ, and its median absolute value is 0.6745 of that; the median ignores
// the minority of pixels on edges and in texture. 0 for an image under 3 × 3
// or of another type. Pure; safe from any number of threads.
double noiseSigma(const cv::Mat& gray);

}  // namespace imaging
