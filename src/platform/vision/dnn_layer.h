#pragma once

// Private to platform/vision: the base of our own OpenCV dnn layers. forward()
// hands the layer its inputs and outputs as matrices, as many outputs as
// inputs, each output already allocated at the shape getMemoryShapes gave.
// A layer instance belongs to one network, run by one thread at a time.

#include <opencv2/dnn.hpp>
#include <vector>

class DnnLayer : public cv::dnn::Layer {
  public:
    using cv::dnn::Layer::Layer;

    void forward(cv::InputArrayOfArrays inputArrays, cv::OutputArrayOfArrays outputArrays,
                 cv::OutputArrayOfArrays) final {
        std::vector<cv::Mat> inputs, outputs;  // headers over the network's tensors
        inputArrays.getMatVector(inputs);
        outputArrays.getMatVector(outputs);
        CV_Assert(inputs.size() == outputs.size());
        compute(inputs, outputs);
    }

  protected:
    // outputs[k] from inputs[k]; throws cv::Exception on what the layer cannot take.
    virtual void compute(const std::vector<cv::Mat>& inputs, std::vector<cv::Mat>& outputs) = 0;
};
