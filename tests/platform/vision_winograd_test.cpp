// The print networks' 3 × 3 convolutions through Winograd's layer, against
// OpenCV's own convolution on the same weights: the shapes the networks have
// and the awkward ones (odd sizes, one pixel, a batch), within the rounding of
// the sums; the convolutions the layer cannot take stay OpenCV's; the same
// numbers on several threads at once and with any count of OpenCV's threads.

#include "platform/vision/resnet_graph.h"
#include "platform/vision/winograd_convolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/dnn.hpp>
#include <thread>
#include <vector>

namespace {

struct Convolution {
    int inputs, outputs, kernel, stride, pad;
};

ResNetGraph graphOf(const Convolution& c, cv::RNG& rng) {
    cv::dnn::LayerParams p;
    p.name = "convolution";
    p.type = "Convolution";
    p.set("num_output", c.outputs);
    p.set("kernel_h", c.kernel);
    p.set("kernel_w", c.kernel);
    p.set("stride_h", c.stride);
    p.set("stride_w", c.stride);
    p.set("pad_h", c.pad);
    p.set("pad_w", c.pad);
    p.set("bias_term", true);
    const int dims[] = {c.outputs, c.inputs, c.kernel, c.kernel};
    cv::Mat filters(4, dims, CV_32F), bias(1, c.outputs, CV_32F);
    rng.fill(filters, cv::RNG::UNIFORM, -0.5, 0.5);
    rng.fill(bias, cv::RNG::UNIFORM, -1.0, 1.0);
    p.blobs = {filters, bias};
    ResNetGraph graph;
    graph.layers.push_back({p, {ResNetGraph::kInput}});
    return graph;
}

cv::Mat inputOf(int batch, int channels, int rows, int cols, cv::RNG& rng) {
    const int dims[] = {batch, channels, rows, cols};
    cv::Mat input(4, dims, CV_32F);
    rng.fill(input, cv::RNG::UNIFORM, -1.0, 1.0);
    return input;
}

cv::Mat run(const ResNetGraph& graph, const cv::Mat& input) {
    cv::dnn::Net net = graph.makeNet();
    net.setInput(input);
    return net.forward().clone();
}

TEST(WinogradConvolution, GivesOpenCVsConvolutionOnEveryShape) {
    if (!winograd::available()) GTEST_SKIP() << "this processor has no AVX2 and FMA";
    struct Case {
        int inputs, outputs, rows, cols, batch;
    };
    const Case cases[] = {
        {8, 16, 1, 1, 1},       // one pixel: a single tile, three quarters outside
        {8, 16, 2, 3, 1},       // a column of tiles cut by the right edge
        {16, 32, 5, 7, 1},      // odd rows and columns
        {24, 48, 9, 8, 2},      // a batch; inputs not a multiple of 16
        {32, 32, 37, 37, 1},    // the face network's first level
        {64, 64, 57, 57, 1},    // the scene network's first level: blocks of tiles
        {256, 256, 15, 15, 1},  // its third
        {512, 512, 8, 8, 1},    // its last
    };
    cv::RNG rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << " → " << c.outputs << " channels, " << c.rows << " × "
                                        << c.cols << ", batch " << c.batch);
        const ResNetGraph opencv = graphOf({c.inputs, c.outputs, 3, 1, 1}, rng);
        ResNetGraph winograd = opencv;
        winograd.useWinogradConvolutions();
        ASSERT_EQ(winograd.layers[0].params.type, winograd::kLayerType);
        const cv::Mat input = inputOf(c.batch, c.inputs, c.rows, c.cols, rng);
        const cv::Mat expected = run(opencv, input), got = run(winograd, input);
        ASSERT_EQ(got.dims, 4);
        for (int d = 0; d < 4; ++d) ASSERT_EQ(got.size[d], expected.size[d]);
        double scale = 0;
        cv::minMaxIdx(cv::abs(expected), nullptr, &scale);
        const double worst = cv::norm(got, expected, cv::NORM_INF);
        EXPECT_LE(worst, 1e-5 * scale) << "largest output " << scale;
    }
}

TEST(WinogradConvolution, OtherConvolutionsStayOpenCVs) {
    const Convolution others[] = {
        {3, 64, 7, 2, 3},    // the networks' first layer
        {64, 128, 3, 2, 1},  // a stride of 2
        {64, 24, 3, 1, 1},   // outputs not a multiple of 16
        {3, 16, 3, 1, 1},    // inputs not a multiple of 8
        {16, 16, 3, 1, 0},   // no padding
    };
    cv::RNG rng(11);
    for (const Convolution& c : others) {
        ResNetGraph graph = graphOf(c, rng);
        graph.useWinogradConvolutions();
        EXPECT_EQ(graph.layers[0].params.type, "Convolution") << c.inputs << " → " << c.outputs;
    }
}

TEST(WinogradConvolution, NetworksOnSeveralThreadsGiveWhatOneThreadGives) {
    if (!winograd::available()) GTEST_SKIP() << "this processor has no AVX2 and FMA";
    // Two shapes, so that a thread's scratch memory shared with another would
    // be the wrong size or hold the other's tiles.
    cv::RNG rng(3);
    std::vector<ResNetGraph> graphs{graphOf({64, 64, 3, 1, 1}, rng), graphOf({128, 256, 3, 1, 1}, rng)};
    for (ResNetGraph& g : graphs) g.useWinogradConvolutions();
    const std::vector<cv::Mat> inputs{inputOf(1, 64, 41, 39, rng), inputOf(1, 128, 12, 13, rng)};
    std::vector<cv::Mat> alone;
    for (std::size_t i = 0; i < graphs.size(); ++i) alone.push_back(run(graphs[i], inputs[i]));

    std::vector<std::vector<cv::Mat>> together(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < together.size(); ++t)
        threads.emplace_back([&, t] {
            cv::dnn::Net net = graphs[t % 2].makeNet();
            for (int round = 0; round < 3; ++round) {
                net.setInput(inputs[t % 2]);
                together[t].push_back(net.forward().clone());
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < together.size(); ++t)
        for (const cv::Mat& out : together[t]) EXPECT_EQ(cv::norm(out, alone[t % 2], cv::NORM_INF), 0.0) << t;
}

// The blocks of tiles of one call run on OpenCV's threads: every count gives
// exactly the numbers of one thread, for a layer of many blocks and one of few.
TEST(WinogradConvolution, AnyCountOfOpenCVThreadsGivesWhatOneThreadGives) {
    if (!winograd::available()) GTEST_SKIP() << "this processor has no AVX2 and FMA";
    cv::RNG rng(5);
    std::vector<ResNetGraph> graphs{graphOf({64, 64, 3, 1, 1}, rng), graphOf({512, 512, 3, 1, 1}, rng)};
    for (ResNetGraph& g : graphs) g.useWinogradConvolutions();
    const std::vector<cv::Mat> inputs{inputOf(1, 64, 57, 57, rng), inputOf(2, 512, 8, 8, rng)};
    const int configured = cv::getNumThreads();
    std::vector<cv::Mat> single;
    cv::setNumThreads(1);
    for (std::size_t i = 0; i < graphs.size(); ++i) single.push_back(run(graphs[i], inputs[i]));
    for (const int threads : {2, 3, 5}) {
        cv::setNumThreads(threads);
        for (std::size_t i = 0; i < graphs.size(); ++i)
            EXPECT_EQ(cv::norm(run(graphs[i], inputs[i]), single[i], cv::NORM_INF), 0.0)
                << threads << " threads, shape " << i;
    }
    cv::setNumThreads(configured);
}

}  // namespace
