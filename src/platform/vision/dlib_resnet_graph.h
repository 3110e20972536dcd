#pragma once

// Private to this folder's network .cpp files: a dlib network read from its
// model file, turned into the ResNetGraph that computes the same outputs.
//
// dlib's meaning is kept layer for layer: convolutions and poolings pad by
// half the window when their stride is 1 and not at all otherwise (sizes
// round down), each affine layer (a frozen batch normalisation) scales the
// output channels of the convolution before it and is folded into that
// convolution's weights and bias, and add_prev adds tensors of different
// shapes by padding the smaller with zeros (more channels, or rows and columns
// at the bottom and right). Layers of other kinds, or in other arrangements,
// are refused with an exception rather than approximated.

#include "platform/vision/dlib_resnet_blocks.h"
#include "platform/vision/resnet_graph.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace dlib_resnet {

namespace detail {

struct Shape {
    int channels = 0, rows = 0, cols = 0;
    bool operator==(const Shape&) const = default;
};

class GraphBuilder {
  public:
    GraphBuilder(ResNetGraph& graph, int side) : g(graph), shape{3, side, side} {}

    // Layers of the network, from its input to its output (visit_layers_backwards).
    template <class Details, class Sub, class E>
    void operator()(std::size_t index, const dlib::add_layer<Details, Sub, E>& layer) {
        add(index, layer.layer_details());
    }
    template <unsigned long id, class Sub, class E>
    void operator()(std::size_t, const dlib::add_tag_layer<id, Sub, E>&) {
        tag(id);
    }
    template <template <typename> class tagKind, class Sub>
    void operator()(std::size_t, const dlib::add_skip_layer<tagKind, Sub>&) {
        skip(dlib::tag_id<tagKind>::id);
    }
    // The input layer (read separately) and the loss layer: nothing to compute.
    template <class Other>
    void operator()(std::size_t, const Other&) {}

  private:
    template <long filters, long nr, long nc, int sy, int sx, int py, int px>
    void add(std::size_t index, const dlib::con_<filters, nr, nc, sy, sx, py, px>& con) {
        const dlib::tensor& params = con.get_layer_params();
        convolution(index, int(con.num_filters()), int(con.nr()), int(con.nc()), int(con.stride_y()),
                    int(con.stride_x()), int(con.padding_y()), int(con.padding_x()), params.host(),
                    params.size(), !con.bias_is_disabled());
    }

    void add(std::size_t index, const dlib::affine_& affine) {
        const auto gammaAlias = affine.get_gamma();
        const auto betaAlias = affine.get_beta();
        const dlib::tensor& gamma = gammaAlias.get();
        const dlib::tensor& beta = betaAlias.get();
        if (gamma.size() != beta.size()) throw std::runtime_error("affine layer of an unexpected size");
        this->affine(index, affine.is_disabled(), affine.get_mode() == dlib::CONV_MODE, gamma.host(),
                     beta.host(), gamma.size());
    }

    void add(std::size_t index, const dlib::relu_&) { relu(index); }

    template <long nr, long nc, int sy, int sx, int py, int px>
    void add(std::size_t index, const dlib::max_pool_<nr, nc, sy, sx, py, px>& pool) {
        maxPool(index, int(pool.nr()), int(pool.nc()), int(pool.stride_y()), int(pool.stride_x()),
                int(pool.padding_y()), int(pool.padding_x()));
    }

    template <long nr, long nc, int sy, int sx, int py, int px>
    void add(std::size_t index, const dlib::avg_pool_<nr, nc, sy, sx, py, px>& pool) {
        avgPool(index, int(pool.nr()), int(pool.nc()), int(pool.stride_y()), int(pool.stride_x()),
                int(pool.padding_y()), int(pool.padding_x()));
    }

    template <template <typename> class tag>
    void add(std::size_t index, const dlib::add_prev_<tag>&) {
        addPrev(index, dlib::tag_id<tag>::id);
    }

    template <unsigned long outputs, dlib::fc_bias_mode mode>
    void add(std::size_t index, const dlib::fc_<outputs, mode>& fc) {
        const dlib::tensor& params = fc.get_layer_params();
        fullyConnected(index, int(fc.get_num_outputs()), mode == dlib::FC_HAS_BIAS, params.host(),
                       params.size());
    }

    template <class Details>
    void add(std::size_t, const Details&) {
        throw std::runtime_error("a layer of a kind the print networks do not use");
    }

  public:
    // The same layers from plain values (a reader of the model file that
    // builds no dlib network), in the order visit_layers_backwards gives them.
    // `params` of a convolution: its filters, then its biases when it has them.
    void convolution(std::size_t index, int k, int kr, int kc, int sy, int sx, int py, int px,
                     const float* params, std::size_t count, bool hasBias) {
        const std::size_t biasCount = hasBias ? std::size_t(k) : 0;
        const std::size_t filterSize = std::size_t(shape.channels) * std::size_t(kr) * std::size_t(kc);
        if (k <= 0 || count != std::size_t(k) * filterSize + biasCount)
            throw std::runtime_error("convolution weights of an unexpected size");
        const int wdims[] = {k, shape.channels, kr, kc};
        cv::Mat weights(4, wdims, CV_32F);
        std::copy(params, params + std::size_t(k) * filterSize, weights.ptr<float>());
        cv::Mat bias(1, k, CV_32F, cv::Scalar(0));
        if (biasCount) std::copy(params + std::size_t(k) * filterSize, params + count, bias.ptr<float>());
        cv::dnn::LayerParams p = layerParams(index, "Convolution");
        p.set("num_output", k);
        setWindow(p, kr, kc, sy, sx, py, px);
        p.set("bias_term", true);
        p.blobs = {weights, bias};
        shape = {k, windowed(shape.rows, kr, sy, py), windowed(shape.cols, kc, sx, px)};
        push(std::move(p), {current});
        foldable = true;
    }

    void affine(std::size_t index, bool disabled, bool convolutionMode, const float* gamma, const float* beta,
                std::size_t count) {
        if (disabled) return;
        if (!foldable || !convolutionMode)
            throw std::runtime_error("an affine layer that does not follow a convolution");
        cv::dnn::LayerParams& p = g.layers.back().params;
        cv::Mat& weights = p.blobs[0];
        cv::Mat& bias = p.blobs[1];
        const int k = weights.size[0];
        if (count != std::size_t(k)) throw std::runtime_error("affine layer of an unexpected size");
        const std::size_t filterSize = weights.total() / std::size_t(k);
        for (int o = 0; o < k; ++o) {
            const float scale = gamma[o];
            float* w = weights.ptr<float>() + std::size_t(o) * filterSize;
            for (std::size_t i = 0; i < filterSize; ++i) w[i] *= scale;
            bias.at<float>(o) = bias.at<float>(o) * scale + beta[o];
        }
        // The folded layer takes this layer's place as an output.
        p.name = ResNetGraph::layerName(index);
    }

    void relu(std::size_t index) {
        push(layerParams(index, "ReLU"), {current});
        foldable = false;
    }

    void maxPool(std::size_t index, int nr, int nc, int sy, int sx, int py, int px) {
        if (nr == 0 || nc == 0) throw std::runtime_error("unsupported global max pooling");
        pooling(index, "max", nr, nc, sy, sx, py, px);
    }

    void avgPool(std::size_t index, int nr, int nc, int sy, int sx, int py, int px) {
        if (nr == 0 && nc == 0) {
            // Every row and column of each channel.
            cv::dnn::LayerParams p = layerParams(index, "Pooling");
            p.set("pool", "ave");
            p.set("global_pooling", true);
            shape = {shape.channels, 1, 1};
            push(std::move(p), {current});
            foldable = false;
            return;
        }
        // dlib's average over a padded window counts only the cells inside the
        // image; no network here pads one, so none is approximated.
        if (nr == 0 || nc == 0 || py != 0 || px != 0) throw std::runtime_error("unsupported average pooling");
        pooling(index, "ave", nr, nc, sy, sx, 0, 0);
    }

    void addPrev(std::size_t index, unsigned long tag) {
        const auto& [other, otherShape] = tagged_(tag);
        const Shape sum{std::max(shape.channels, otherShape.channels), std::max(shape.rows, otherShape.rows),
                        std::max(shape.cols, otherShape.cols)};
        const int a = padded(index, 0, current, shape, sum);
        const int b = padded(index, 1, other, otherShape, sum);
        cv::dnn::LayerParams p = layerParams(index, "Eltwise");
        p.set("operation", "sum");
        shape = sum;
        push(std::move(p), {a, b});
        foldable = false;
    }

    // `params`: an inputs × outputs matrix (dlib's layout), then the biases.
    void fullyConnected(std::size_t index, int n, bool hasBias, const float* params, std::size_t count) {
        const std::size_t inputs =
            std::size_t(shape.channels) * std::size_t(shape.rows) * std::size_t(shape.cols);
        if (n <= 0 || count != (inputs + (hasBias ? 1 : 0)) * std::size_t(n))
            throw std::runtime_error("fully connected weights of an unexpected size");
        // dlib holds an inputs × outputs matrix (then the bias row); OpenCV one
        // row of weights per output.
        const float* w = params;
        cv::Mat weights(n, int(inputs), CV_32F);
        for (std::size_t i = 0; i < inputs; ++i)
            for (int o = 0; o < n; ++o) weights.at<float>(o, int(i)) = w[i * std::size_t(n) + std::size_t(o)];
        cv::dnn::LayerParams p = layerParams(index, "InnerProduct");
        p.set("num_output", n);
        p.set("bias_term", hasBias);
        p.set("axis", 1);
        p.blobs = {weights};
        if (hasBias) {
            cv::Mat bias(1, n, CV_32F);
            std::copy(w + inputs * std::size_t(n), w + count, bias.ptr<float>());
            p.blobs.push_back(bias);
        }
        shape = {n, 1, 1};
        push(std::move(p), {current});
        foldable = false;
    }

    // A tag layer marks the current output; a skip layer goes back to it.
    void tag(unsigned long id) {
        tags[id] = {current, shape};
        foldable = false;
    }
    void skip(unsigned long id) {
        const auto& [node, tagged] = tagged_(id);
        current = node;
        shape = tagged;
        foldable = false;
    }

  private:
    // The window of a convolution or a pooling: kernel, stride and padding.
    static void setWindow(cv::dnn::LayerParams& p, int kr, int kc, int sy, int sx, int py, int px) {
        p.set("kernel_h", kr);
        p.set("kernel_w", kc);
        p.set("stride_h", sy);
        p.set("stride_w", sx);
        p.set("pad_h", py);
        p.set("pad_w", px);
    }

    void pooling(std::size_t index, const char* kind, int kr, int kc, int sy, int sx, int py, int px) {
        cv::dnn::LayerParams p = layerParams(index, "Pooling");
        p.set("pool", kind);
        setWindow(p, kr, kc, sy, sx, py, px);
        p.set("ceil_mode", false);  // dlib's sizes round down
        shape = {shape.channels, windowed(shape.rows, kr, sy, py), windowed(shape.cols, kc, sx, px)};
        push(std::move(p), {current});
        foldable = false;
    }

    // `node` (of shape `from`) padded with zeros to `to`; the node itself when it has that shape.
    int padded(std::size_t index, int which, int node, const Shape& from, const Shape& to) {
        if (from == to) return node;
        cv::dnn::LayerParams p;
        p.name = ResNetGraph::layerName(index) + (which == 0 ? ".pad0" : ".pad1");
        p.type = "Padding";
        const int pads[] = {
            0, 0, 0, to.channels - from.channels, 0, to.rows - from.rows, 0, to.cols - from.cols};
        p.set("paddings", cv::dnn::DictValue::arrayInt(pads, 8));
        p.set("value", 0.0);
        g.layers.push_back({std::move(p), {node}});
        return int(g.layers.size()) - 1;
    }

    static int windowed(int size, int window, int stride, int padding) {
        const int span = size + 2 * padding - window;
        if (span < 0 || stride < 1) throw std::runtime_error("a window larger than its input");
        return 1 + span / stride;
    }

    cv::dnn::LayerParams layerParams(std::size_t index, const char* type) {
        cv::dnn::LayerParams p;
        p.name = ResNetGraph::layerName(index);
        p.type = type;
        return p;
    }

    void push(cv::dnn::LayerParams p, std::vector<int> inputs) {
        g.layers.push_back({std::move(p), std::move(inputs)});
        current = int(g.layers.size()) - 1;
    }

    const std::pair<int, Shape>& tagged_(unsigned long id) const {
        const auto it = tags.find(id);
        if (it == tags.end()) throw std::runtime_error("a skip to a tag that was not set");
        return it->second;
    }

    ResNetGraph& g;
    Shape shape;
    int current = ResNetGraph::kInput;
    bool foldable = false;  // `current` is a convolution whose output nothing else reads yet
    std::map<unsigned long, std::pair<int, Shape>> tags;
};

}  // namespace detail

// The graph of a network deserialized from its file, whose input layer reads
// squares of `side` pixels. Throws std::exception when the network holds
// something the graph cannot compute exactly.
template <class Net>
ResNetGraph toGraph(const Net& net, int side) {
    const auto& input = net.input_layer();
    ResNetGraph graph;
    graph.inputSide = side;
    graph.mean[0] = input.get_avg_red();
    graph.mean[1] = input.get_avg_green();
    graph.mean[2] = input.get_avg_blue();
    graph.divisor = 256.0f;
    detail::GraphBuilder builder(graph, graph.inputSide);
    dlib::visit_layers_backwards(net,
                                 [&builder](std::size_t index, const auto& layer) { builder(index, layer); });
    if (graph.layers.empty()) throw std::runtime_error("a network without layers");
    graph.useWinogradConvolutions();
    return graph;
}

}  // namespace dlib_resnet
