#pragma once

// Private to platform/vision: OpenCV dnn's "Permute" layer (an ONNX Transpose)
// done as runs of memory copies. OpenCV's own computes every element's source
// with a division per axis, which made the channel shuffles of the head-pose
// network cost as much as all its convolutions; the values moved are the same.
//
// Replaces the layer type for every network read after the call (OpenCV's
// factory takes the latest constructor of a type): configureVisionLibraries()
// calls it at start-up. Later calls do nothing. Any thread.
namespace permute_layer {

void registerLayer();

}  // namespace permute_layer
