// The Permute layer that replaces OpenCV's: every element lands where the
// order sends it, for the orders the networks have (the detector's channels
// last, the head-pose network's channel shuffles) and general ones.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/all_layers.hpp>
#include <vector>

namespace {

// The input with its axes reordered, one element at a time.
cv::Mat reference(const cv::Mat& in, const std::vector<int>& order) {
    const int axes = in.dims;
    std::vector<int> outSize(std::size_t(axes), 0);
    for (int i = 0; i < axes; ++i) outSize[std::size_t(i)] = in.size[order[std::size_t(i)]];
    cv::Mat out(axes, outSize.data(), in.type());
    std::vector<int> at(std::size_t(axes), 0), from(std::size_t(axes), 0);
    for (std::size_t n = 0; n < out.total(); ++n) {
        std::size_t rest = n;
        for (int i = axes - 1; i >= 0; --i) {
            at[std::size_t(i)] = int(rest % std::size_t(outSize[std::size_t(i)]));
            rest /= std::size_t(outSize[std::size_t(i)]);
        }
        for (int i = 0; i < axes; ++i) from[std::size_t(order[std::size_t(i)])] = at[std::size_t(i)];
        out.at<float>(at.data()) = in.at<float>(from.data());
    }
    return out;
}

// Our layer is registered by the test program's start-up, as the application's is.
TEST(PermuteLayer, MovesEveryElementWhereTheOrderSendsIt) {
    struct Case {
        std::vector<int> shape, order;
    };
    const Case cases[] = {
        {{1, 16, 30, 40}, {0, 2, 3, 1}},        // the detector's outputs: channels last
        {{1, 2, 58, 28, 28}, {0, 2, 1, 3, 4}},  // a channel shuffle: whole planes
        {{1, 4, 3, 7, 5}, {0, 1, 3, 2, 4}},     // rows and channels swapped: runs of a row
        {{2, 3, 4, 5}, {3, 2, 1, 0}},           // every axis moves
        {{5, 7, 3}, {2, 0, 1}},
        {{9, 4}, {1, 0}},
        {{1, 3, 4, 5}, {0, 1, 2, 3}},  // nothing moves
    };
    cv::RNG rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.shape) + " by " + testing::PrintToString(c.order));
        cv::dnn::LayerParams params;
        params.name = "permute";
        params.type = "Permute";
        params.set("order", cv::dnn::DictValue::arrayInt(c.order.data(), int(c.order.size())));
        cv::dnn::Net net;
        net.addLayerToPrev(params.name, params.type, params);
        net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        cv::Mat input(int(c.shape.size()), c.shape.data(), CV_32F);
        rng.fill(input, cv::RNG::UNIFORM, -100.0, 100.0);
        net.setInput(input);
        const cv::Mat got = net.forward();
        ASSERT_TRUE(net.getLayer(net.getLayerId("permute")).dynamicCast<cv::dnn::PermuteLayer>().empty())
            << "OpenCV's own layer ran";
        const cv::Mat expected = reference(input, c.order);
        ASSERT_EQ(got.dims, expected.dims);
        for (int i = 0; i < got.dims; ++i) ASSERT_EQ(got.size[i], expected.size[i]);
        EXPECT_EQ(cv::norm(got.reshape(1, 1), expected.reshape(1, 1), cv::NORM_INF), 0.0);
    }
}

TEST(PermuteLayer, RefusesAnOrderThatIsNoPermutation) {
    for (const std::vector<int>& order : {std::vector<int>{0, 1, 1, 2}, std::vector<int>{0, 4, 1, 2}}) {
        cv::dnn::LayerParams params;
        params.set("order", cv::dnn::DictValue::arrayInt(order.data(), int(order.size())));
        EXPECT_THROW(cv::dnn::LayerFactory::createLayerInstance("Permute", params), cv::Exception);
    }
}

}  // namespace
