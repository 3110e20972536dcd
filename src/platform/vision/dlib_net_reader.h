#pragma once

// Private to this folder's network .cpp files: a dlib network file of a known
// network type read straight into its ResNetGraph. No dlib network is built:
// each layer's weights go from the file's bytes into the graph (through one
// scratch buffer), in the order dlib's own reader visits them. dlib's reader
// spends most of a second on an ImageNet network, number by number through an
// istream into tensors that the graph then copies again; this takes a fraction
// of that. The graph is the one toGraph() makes from dlib's reading.
//
// Only the layer formats the print networks are written in are read (con_4
// and con_5, affine_ and affine_2, relu_, max_pool_2, avg_pool_2, add_prev_,
// fc_2 and fc_3, input_rgb_image_sized, the multiclass and metric losses);
// anything else, a layer whose sizes differ from the network type's, or a
// truncated file throws std::runtime_error.

#include "platform/vision/dlib_reader.h"
#include "platform/vision/dlib_resnet_graph.h"

#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace dlib_resnet {

namespace detail {

class NetReader {
  public:
    NetReader(std::string_view bytes, ResNetGraph& graph, GraphBuilder& builder)
        : in(bytes), g(graph), b(builder) {}

    template <class Net>
    void network() {
        read(static_cast<const Net*>(nullptr), 0);
    }

  private:
    template <class T>
    using Tag = const T*;

    template <class Loss, class Sub>
    void read(Tag<dlib::add_loss_layer<Loss, Sub>>, std::size_t index) {
        version(1, 1);
        loss(Tag<Loss>());
        read(Tag<Sub>(), index + 1);
    }

    template <class Details, class Sub, class E>
    void read(Tag<dlib::add_layer<Details, Sub, E>>, std::size_t index) {
        if constexpr (dlib::is_nonloss_layer_type<Sub>::value) {
            const int v = version(1, 2);
            read(Tag<Sub>(), index + 1);
            details(Tag<Details>(), index);
            for (int i = 0; i < 3; ++i) (void)in.boolean();
            skipTensor();              // x_grad
            skipTensor();              // cached_output
            if (v == 2) skipTensor();  // params_grad
        } else {
            const int v = version(2, 3);
            input(Tag<Sub>());
            details(Tag<Details>(), index);
            for (int i = 0; i < 3; ++i) (void)in.boolean();
            skipTensor();  // x_grad
            skipTensor();  // cached_output
            skipTensor();  // grad_final
            if (v == 3) (void)in.integer<int>();
        }
    }

    template <unsigned long id, class Sub, class E>
    void read(Tag<dlib::add_tag_layer<id, Sub, E>>, std::size_t index) {
        static_assert(dlib::is_nonloss_layer_type<Sub>::value, "a tag right on the input is not read here");
        version(1, 1);
        read(Tag<Sub>(), index + 1);
        b.tag(id);
    }

    template <template <typename> class TagKind, class Sub>
    void read(Tag<dlib::add_skip_layer<TagKind, Sub>>, std::size_t index) {
        version(1, 1);
        read(Tag<Sub>(), index + 1);
        b.skip(dlib::tag_id<TagKind>::id);
    }

    // ---- layer details ----

    template <long filters, long nr, long nc, int sy, int sx, int py, int px>
    void details(Tag<dlib::con_<filters, nr, nc, sy, sx, py, px>>, std::size_t index) {
        const std::string_view v = in.text();
        if (v != "con_4" && v != "con_5") throw std::runtime_error("unknown convolution format");
        tensor(params);
        const long k = in.integer<long>();
        if (k != filters) throw std::runtime_error("convolution unlike its network type");
        window(nr, nc, sy, sx, py, px);
        (void)alias();                                // filters
        (void)alias();                                // biases
        for (int i = 0; i < 4; ++i) (void)in.real();  // learning rates and weight decays
        const bool useBias = v == "con_5" ? in.boolean() : true;
        b.convolution(index, int(k), int(nr), int(nc), sy, sx, py, px, params.data(), params.size(), useBias);
    }

    void details(Tag<dlib::affine_>, std::size_t index) {
        const std::string_view v = in.text();
        if (v != "affine_" && v != "affine_2") throw std::runtime_error("unknown affine format");
        tensor(params);
        const std::size_t gamma = alias();
        const std::size_t beta = alias();
        const int mode = in.integer<int>();
        const bool disabled = v == "affine_2" ? in.boolean() : false;
        if (gamma != beta || params.size() != gamma + beta)
            throw std::runtime_error("affine layer of an unexpected size");
        b.affine(index, disabled, mode == int(dlib::CONV_MODE), params.data(), params.data() + gamma, gamma);
    }

    void details(Tag<dlib::relu_>, std::size_t index) {
        expectText("relu_");
        b.relu(index);
    }

    template <long nr, long nc, int sy, int sx, int py, int px>
    void details(Tag<dlib::max_pool_<nr, nc, sy, sx, py, px>>, std::size_t index) {
        expectText("max_pool_2");
        window(nr, nc, sy, sx, py, px);
        b.maxPool(index, int(nr), int(nc), sy, sx, py, px);
    }

    template <long nr, long nc, int sy, int sx, int py, int px>
    void details(Tag<dlib::avg_pool_<nr, nc, sy, sx, py, px>>, std::size_t index) {
        expectText("avg_pool_2");
        window(nr, nc, sy, sx, py, px);
        b.avgPool(index, int(nr), int(nc), sy, sx, py, px);
    }

    template <template <typename> class TagKind>
    void details(Tag<dlib::add_prev_<TagKind>>, std::size_t index) {
        expectText("add_prev_");
        b.addPrev(index, dlib::tag_id<TagKind>::id);
    }

    template <unsigned long outputs, dlib::fc_bias_mode mode>
    void details(Tag<dlib::fc_<outputs, mode>>, std::size_t index) {
        const std::string_view v = in.text();
        if (v != "fc_2" && v != "fc_3") throw std::runtime_error("unknown fully connected format");
        const auto n = in.integer<unsigned long>();
        (void)in.integer<unsigned long>();  // inputs, checked against the weights below
        tensor(params);
        (void)alias();  // weights
        (void)alias();  // biases
        if (in.integer<int>() != int(mode) || n != outputs)
            throw std::runtime_error("fully connected layer unlike its network type");
        for (int i = 0; i < 4; ++i) (void)in.real();
        if (v == "fc_3") (void)in.boolean();
        b.fullyConnected(index, int(n), mode == dlib::FC_HAS_BIAS, params.data(), params.size());
    }

    template <class Details>
    void details(Tag<Details>, std::size_t) {
        throw std::runtime_error("a layer of a kind the print networks do not use");
    }

    // ---- the input and the loss ----

    template <std::size_t rows, std::size_t cols>
    void input(Tag<dlib::input_rgb_image_sized<rows, cols>>) {
        expectText("input_rgb_image_sized");
        g.mean[0] = in.real();
        g.mean[1] = in.real();
        g.mean[2] = in.real();
        if (in.integer<std::size_t>() != rows || in.integer<std::size_t>() != cols)
            throw std::runtime_error("input of another size");
    }

    template <class Other>
    void input(Tag<Other>) {
        throw std::runtime_error("an input the print networks do not use");
    }

    void loss(Tag<dlib::loss_multiclass_log_>) { expectText("loss_multiclass_log_"); }

    void loss(Tag<dlib::loss_metric_>) {
        const std::string_view v = in.text();
        if (v == "loss_metric_2") {
            (void)in.real();  // margin
            (void)in.real();  // distance threshold
        } else if (v != "loss_metric_") {
            throw std::runtime_error("unknown metric loss format");
        }
    }

    template <class Other>
    void loss(Tag<Other>) {
        throw std::runtime_error("a loss the print networks do not use");
    }

    // ---- pieces ----

    int version(int low, int high) {
        const int v = in.integer<int>();
        if (v < low || v > high) throw std::runtime_error("unknown layer version");
        return v;
    }

    void expectText(std::string_view text) {
        if (in.text() != text) throw std::runtime_error("unexpected layer");
    }

    // A convolution's or a pooling's window: rows, columns, strides, paddings.
    void window(long nr, long nc, int sy, int sx, int py, int px) {
        const bool same = in.integer<long>() == nr && in.integer<long>() == nc && in.integer<int>() == sy &&
                          in.integer<int>() == sx && in.integer<int>() == py && in.integer<int>() == px;
        if (!same) throw std::runtime_error("a window unlike its network type");
    }

    // The product of four sizes (a tensor's or an alias's shape).
    std::size_t elements() {
        std::size_t total = 1;
        for (int i = 0; i < 4; ++i) {
            const auto d = in.integer<long long>();
            if (d < 0 || (d != 0 && total > std::numeric_limits<std::size_t>::max() / std::size_t(d)))
                throw std::runtime_error("bad tensor size");
            total *= std::size_t(d);
        }
        return total;
    }

    // A tensor's element count, after its header; its floats follow.
    std::size_t tensorSize() {
        version(2, 2);
        const std::size_t total = elements();
        if (total > in.left() / 4) throw std::runtime_error("truncated tensor");
        return total;
    }
    void tensor(std::vector<float>& out) {
        out.resize(tensorSize());
        in.floats(out.size(), out.data());
    }
    void skipTensor() { in.skip(tensorSize() * 4); }

    // An alias into a layer's parameters: its element count.
    std::size_t alias() {
        version(1, 1);
        return elements();
    }

    DlibReader in;
    ResNetGraph& g;
    GraphBuilder& b;
    std::vector<float> params;  // the scratch buffer each layer's weights pass through
};

}  // namespace detail

// The graph of the network of type Net in a model file's bytes, whose input
// layer reads squares of `side` pixels. Throws std::runtime_error (see above).
template <class Net>
ResNetGraph readGraph(std::string_view bytes, int side) {
    ResNetGraph graph;
    graph.inputSide = side;
    graph.divisor = 256.0f;
    detail::GraphBuilder builder(graph, graph.inputSide);
    detail::NetReader reader(bytes, graph, builder);
    reader.network<Net>();
    if (graph.layers.empty()) throw std::runtime_error("a network without layers");
    graph.useWinogradConvolutions();
    return graph;
}

}  // namespace dlib_resnet
