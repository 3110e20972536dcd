/*
 * Supplies OpenCV dnn a replacement "Permute" layer that reorders a tensor's axes by a fixed
 * order. The constructor checks the order and notes whether any axis moves. getMemoryShapes
 * derives the output shape from that order, and compute either copies the input as it is or hands
 * it to permute, which copies contiguous runs while walking the moved axes with counters.
 * registerLayer installs the factory for the type a single time.
 */
#include "platform/vision/permute_layer.h"

#include "platform/vision/dnn_layer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <numeric>
#include <opencv2/dnn.hpp>
#include <vector>

namespace permute_layer {

namespace {

class PermuteLayer final : public DnnLayer {
  public:
    // Without an "order" parameter, m_order stays empty and m_moves false, so the layer only
    // copies its input.
    explicit PermuteLayer(const cv::dnn::LayerParams& params) : DnnLayer(params) {
        if (!params.has("order")) return;
        const cv::dnn::DictValue order = params.get("order");
        for (int i = 0; i < order.size(); ++i) {
            const int axis = order.get<int>(i);
            // Each axis must lie in [0, n) and appear once, so n accepted values form a
            // permutation: (0,2,1) passes, while (0,1,1) fails on the repeated 1.
            if (axis < 0 || axis >= order.size() ||
                std::find(m_order.begin(), m_order.end(), axis) != m_order.end())
                CV_Error(cv::Error::StsBadArg, "Permute: the order is not a permutation of the axes");
            m_order.push_back(axis);
        }
        // An identity order such as (0,1,2) leaves m_moves false, and every later step takes the
        // plain-copy path.
        for (std::size_t i = 0; i < m_order.size(); ++i) m_moves = m_moves || m_order[i] != int(i);
    }

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, const int requiredOutputs,
                         std::vector<cv::dnn::MatShape>& outputs,
                         std::vector<cv::dnn::MatShape>& internals) const override {
        // The output shapes equal the input shapes. Returning true lets OpenCV give the output the
        // input's memory, which is why compute copies only when the buffers differ.
        if (!m_moves) {
            cv::dnn::Layer::getMemoryShapes(inputs, requiredOutputs, outputs, internals);
            return true;
        }
        CV_Assert(!inputs.empty() && inputs[0].size() == m_order.size());
        cv::dnn::MatShape shape;
        // Output axis i takes the size of input axis m_order[i]: an input of 1x3x4x5 with order
        // (0,2,3,1) gives 1x4x5x3.
        for (const int axis : m_order) shape.push_back(inputs[0][std::size_t(axis)]);
        outputs.assign(inputs.size(), shape);
        const auto total = [](const cv::dnn::MatShape& s) {
            return std::accumulate(s.begin(), s.end(), std::size_t(1),
                                   [](std::size_t n, int d) { return n * std::size_t(d); });
        };
        for (const cv::dnn::MatShape& input : inputs) CV_Assert(total(input) == total(shape));
        // A reordered copy cannot be written over its own source, so the output gets separate
        // memory.
        return false;
    }

  protected:
    void compute(const std::vector<cv::Mat>& inputs, std::vector<cv::Mat>& outputs) override {
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const cv::Mat& in = inputs[k];
            cv::Mat& out = outputs[k];
            CV_Assert(in.total() == out.total() && in.type() == out.type());
            if (!m_moves) {
                if (out.data != in.data) in.copyTo(out);
                continue;
            }
            // The walk computes offsets from row-major strides, which hold only for continuous
            // buffers.
            CV_Assert(in.dims == int(m_order.size()) && in.isContinuous() && out.isContinuous());
            permute(in, out);
        }
    }

  private:
    // Output element after output element: the trailing axes the order keeps
    // in place are one contiguous run in both, copied at once; the others are
    // walked with counters, each step adding the source stride of its axis.
    void permute(const cv::Mat& in, cv::Mat& out) const {
        const int axes = in.dims;
        const std::size_t element = in.elemSize();
        std::vector<std::size_t> stride(std::size_t(axes), 1);  // of the input, in elements
        // Row-major strides counted in elements: sizes 1x3x4x5 give strides 60, 20, 5 and 1.
        for (int i = axes - 2; i >= 0; --i)
            stride[std::size_t(i)] = stride[std::size_t(i) + 1] * std::size_t(in.size[i + 1]);
        // Trailing axes that keep their place stay adjacent in both tensors. With order (0,2,1,3),
        // axis 3 stays in place, so kept becomes 3 and each run is 5 elements.
        int kept = axes;  // axes kept..axes-1 stay in place
        while (kept > 0 && m_order[std::size_t(kept) - 1] == kept - 1) --kept;
        std::size_t run = 1;
        for (int i = kept; i < axes; ++i) run *= std::size_t(in.size[i]);
        const std::size_t runBytes = run * element;
        const auto* source = in.data;
        auto* target = out.data;
        if (kept == 0) {
            std::memcpy(target, source, runBytes);
            return;
        }
        // The walked axes, in output order: their sizes and source strides.
        std::vector<std::size_t> size(static_cast<std::size_t>(kept)), step(static_cast<std::size_t>(kept));
        // step[i] is the byte stride, in the input, of the axis that output axis i reads.
        for (int i = 0; i < kept; ++i) {
            size[std::size_t(i)] = std::size_t(in.size[m_order[std::size_t(i)]]);
            step[std::size_t(i)] = stride[std::size_t(m_order[std::size_t(i)])] * element;
        }
        std::vector<std::size_t> count(std::size_t(kept), 0);
        const std::size_t last = std::size_t(kept) - 1, innerSize = size[last], innerStep = step[last];
        std::size_t offset = 0;  // bytes into the input of the current run
        for (;;) {
            // Single float elements are copied one by one, skipping a runtime-sized memcpy per
            // element.
            if (run == 1 && element == sizeof(float)) {
                for (std::size_t i = 0; i < innerSize; ++i, target += sizeof(float))
                    std::memcpy(target, source + offset + i * innerStep, sizeof(float));
            } else {
                for (std::size_t i = 0; i < innerSize; ++i, target += runBytes)
                    std::memcpy(target, source + offset + i * innerStep, runBytes);
            }
            // The next outer position.
            std::size_t axis = last;
            // Counters act like an odometer over the outer walked axes. When an axis reaches its
            // size, the offset rewinds by step times size and the carry moves outward; a wrap of
            // axis 0 means every output was written. Transposing 2x3 with (1,0) reads input
            // elements 0,3, then 1,4, then 2,5.
            while (axis > 0) {
                --axis;
                offset += step[axis];
                if (++count[axis] < size[axis]) break;
                offset -= step[axis] * size[axis];
                count[axis] = 0;
                if (axis == 0) return;
            }
            // With a single walked axis, the inner loop has already covered it all.
            if (last == 0) return;
        }
    }

    std::vector<int> m_order;
    bool m_moves = false;
};

}  // namespace

void registerLayer() {
    // call_once makes repeated or concurrent calls register the factory only once.
    static std::once_flag once;
    std::call_once(once, [] {
        cv::dnn::LayerFactory::registerLayer("Permute",
                                             [](cv::dnn::LayerParams& params) -> cv::Ptr<cv::dnn::Layer> {
                                                 return cv::makePtr<PermuteLayer>(params);
                                             });
    });
}

}  // namespace permute_layer
