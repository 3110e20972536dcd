/*
 * Turns a layer list into a runnable OpenCV dnn network: useWinogradConvolutions rewrites suitable
 * convolutions in place, makeNet adds the layers in order and wires each input by index, and
 * inputBlob turns an 8-bit image into the normalised, planar float blob the network reads.
 * Rewriting must happen before makeNet for the network to get the Winograd layers.
 */
#include "platform/vision/resnet_graph.h"

#include "platform/vision/winograd_convolution.h"

#include <QString>
#include <stdexcept>

std::string ResNetGraph::layerName(std::size_t index) {
    return "layer" + QString::number(qulonglong(index)).toStdString();
}

void ResNetGraph::useWinogradConvolutions() {
    if (!winograd::available()) return;
    for (Layer& layer : layers) {
        cv::dnn::LayerParams& p = layer.params;
        // Only convolutions with exactly a 4-D filter blob and a bias blob are considered.
        if (p.type != "Convolution" || p.blobs.size() != 2 || p.blobs[0].dims != 4) continue;
        const cv::Mat& filters = p.blobs[0];
        // Filters are laid out output × input × height × width, so size[1] is the input channels
        // and size[0] the output channels.
        if (!winograd::fits(p.get<int>("kernel_h"), p.get<int>("kernel_w"), p.get<int>("stride_h"),
                            p.get<int>("stride_w"), p.get<int>("pad_h"), p.get<int>("pad_w"), filters.size[1],
                            filters.size[0]))
            continue;
        p.type = winograd::kLayerType;
        // The bias is kept as it is; only the filters are replaced by their transformed form.
        p.blobs = {winograd::transformFilters(filters), p.blobs[1]};
    }
}

cv::dnn::Net ResNetGraph::makeNet() const {
    cv::dnn::Net net;
    std::vector<int> ids;
    ids.reserve(layers.size());
    for (const Layer& layer : layers) {
        cv::dnn::LayerParams params = layer.params;  // shares the weights
        const int id = net.addLayer(params.name, params.type, params);
        for (std::size_t i = 0; i < layer.inputs.size(); ++i) {
            const int from = layer.inputs[i];
            // An input must name a layer already added, so that ids holds its network id; a
            // forward or negative index other than kInput throws.
            if (from != kInput && (from < 0 || std::size_t(from) >= ids.size()))
                throw std::invalid_argument("layer input out of order");
            // The network's own input is id 0; output 0 of the source feeds input slot i of this
            // layer.
            net.connect(from == kInput ? 0 : ids[std::size_t(from)], 0, id, int(i));
        }
        ids.push_back(id);
    }
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
}

void ResNetGraph::inputBlob(const cv::Mat& pixels, bool rgb, cv::Mat& blob) const {
    CV_Assert(pixels.type() == CV_8UC3 && pixels.rows == inputSide && pixels.cols == inputSide);
    const int side = inputSide;
    const int dims[] = {1, 3, side, side};
    blob.create(4, dims, CV_32F);
    float* planes[3];
    for (int c = 0; c < 3; ++c) planes[c] = blob.ptr<float>(0, c);
    // Channel c of the blob is red, green, blue for c = 0, 1, 2.
    const int source[3] = {rgb ? 0 : 2, 1, rgb ? 2 : 0};
    for (int r = 0; r < side; ++r) {
        const auto* row = pixels.ptr<cv::Vec3b>(r);
        for (int c = 0; c < 3; ++c) {
            float* out = planes[c] + std::size_t(r) * std::size_t(side);
            const int s = source[c];
            // E.g. value 128, mean 120 and divisor 4 give (128 − 120) / 4 = 2.
            for (int x = 0; x < side; ++x) out[x] = (float(row[x][s]) - mean[c]) / divisor;
        }
    }
}
