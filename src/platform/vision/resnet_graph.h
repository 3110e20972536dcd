#pragma once

// Private to platform/vision: a feed-forward network read from a dlib model
// file, held as the layers of an OpenCV dnn network (each batch normalisation
// folded into the convolution before it). The print networks run through
// OpenCV's convolutions, which are several times faster than dlib's on one
// thread; dlib only reads the model files.
//
// A graph is plain data: copies share the weights (read-only once built), so
// one graph parsed per process serves every printer. makeNet() gives a network
// of its own to each printer.
//
// Threads: a graph may be read (copied, makeNet, inputBlob) from any number
// of threads at once; the cv::dnn::Net it makes is for one thread at a time.

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <string>
#include <vector>

class ResNetGraph {
  public:
    struct Layer {
        cv::dnn::LayerParams params;  // name, type, weights
        std::vector<int> inputs;      // earlier layers (indices), kInput for the network's input
    };
    static constexpr int kInput = -1;

    // The layers, each after its inputs.
    std::vector<Layer> layers;
    // Side of the square RGB image the network reads.
    int inputSide = 0;
    // The input's pixels become (value - mean) / divisor, per channel (R, G, B).
    float mean[3] = {0, 0, 0};
    float divisor = 1;

    // The name of the layer whose output is layer<index> of the dlib network.
    static std::string layerName(std::size_t index);

    // Each 3 × 3 convolution of stride 1 and padding 1 becomes Winograd's
    // (winograd_convolution.h) when this processor runs it. Call once the
    // weights are final.
    void useWinogradConvolutions();

    // A network of its own with these layers (the weights are shared with the
    // graph, never written). Throws cv::Exception when a layer is refused.
    cv::dnn::Net makeNet() const;

    // The network's input for an 8-bit, 3-channel image of inputSide × inputSide
    // pixels whose channels are in RGB order (`rgb`) or BGR order, written into
    // `blob` (its memory is reused when it has the size already).
    void inputBlob(const cv::Mat& pixels, bool rgb, cv::Mat& blob) const;
};
