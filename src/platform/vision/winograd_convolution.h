#pragma once

// Private to platform/vision: the 3 × 3 convolutions of stride 1 and padding 1
// that are most of the print networks' work, computed by Winograd's minimal
// filtering F(2 × 2, 3 × 3). Each 4 × 4 tile of the input and each filter are
// transformed so that a 2 × 2 tile of the output costs 16 multiplications per
// pair of channels instead of 36; the sums are the same but for rounding (the
// order of the additions differs, as between any two convolution codes).
//
// It runs as an OpenCV dnn layer of its own type, whose blobs are the filters
// transformed once (a graph's copies share them, never write them) and the
// biases. The layer needs AVX2 and FMA: on a processor without them, or a
// build for another processor than x86-64, graphs keep OpenCV's own
// convolutions.
//
// Threads: the layer keeps its scratch memory per thread, so networks on
// different threads run it at once; one network is for one thread at a time.
// Within a call, blocks of tiles run on OpenCV's parallel loop (its thread
// count, see vision_libraries.h); the output is the same with any count.

#include <opencv2/core.hpp>

namespace winograd {

// The OpenCV dnn layer type.
inline constexpr const char* kLayerType = "VantelioWinograd3x3";

// Whether this processor runs the layer.
bool available();

// Whether a convolution of `inputs` channels into `outputs` channels with this
// window can be the layer.
bool fits(int kernelH, int kernelW, int strideH, int strideW, int padH, int padW, int inputs, int outputs);

// The filters (outputs × inputs × 3 × 3, OpenCV's layout) transformed into the
// layer's first blob: for each of the 16 positions of a transformed tile and
// each run of 16 outputs, inputs × 16 (16 × outputs / 16 × inputs × 16).
cv::Mat transformFilters(const cv::Mat& filters);

// Registers the layer type with OpenCV dnn (configureVisionLibraries() does, at
// start-up); later calls do nothing. Any thread.
void registerLayer();

}  // namespace winograd
