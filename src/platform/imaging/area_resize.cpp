#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imaging/image_scaling.h"

namespace imaging {

namespace {

// The source pixels an output pixel covers along one axis, and their weights
// (summing to one).
struct Taps {
    std::vector<int> first;     // per output index: offset into `index`/`weight`, plus the end
    std::vector<int> index;     // source index
    std::vector<float> weight;  // its share
};

Taps areaTaps(int source, int target) {
    Taps taps;
    const double scale = double(source) / target;
    taps.first.reserve(std::size_t(target) + 1);
    for (int d = 0; d < target; ++d) {
        taps.first.push_back(int(taps.index.size()));
        const double from = d * scale;
        const double to = std::min(double(source), from + scale);
        const double cell = to - from;
        int s = int(std::floor(from));
        for (; s < source && s < to; ++s) {
            const double covered = std::min<double>(s + 1, to) - std::max<double>(s, from);
            if (covered <= 1e-6) continue;
            taps.index.push_back(s);
            taps.weight.push_back(float(covered / cell));
        }
    }
    taps.first.push_back(int(taps.index.size()));
    return taps;
}

}  // namespace

cv::Mat areaResize(const cv::Mat& image, cv::Size size) {
    cv::Mat out;
    const bool shrinking =
        size.width >= 1 && size.height >= 1 && size.width <= image.cols && size.height <= image.rows;
    const int channels = image.channels();
    if (!shrinking || image.depth() != CV_8U || (channels != 1 && channels != 3 && channels != 4)) {
        cv::resize(image, out, size, 0, 0, cv::INTER_AREA);
        return out;
    }
    if (size == image.size()) return image.clone();
    // Whole-number factors on both sides: OpenCV's own path is exact and fast.
    if (image.cols % size.width == 0 && image.rows % size.height == 0) {
        cv::resize(image, out, size, 0, 0, cv::INTER_AREA);
        return out;
    }
    out.create(size, image.type());
    AreaRowShrinker shrinker(image.size(), channels, out);
    for (int y = 0; y < image.rows; ++y) shrinker.push(image.ptr<unsigned char>(y));
    return out;
}

bool AreaRowShrinker::handles(cv::Size source, cv::Size target, int channels) {
    return target.width >= 1 && target.height >= 1 && target.width <= source.width &&
           target.height <= source.height && target != source &&
           (channels == 1 || channels == 3 || channels == 4) &&
           !(source.width % target.width == 0 && source.height % target.height == 0);
}

AreaRowShrinker::AreaRowShrinker(cv::Size source, int channels, cv::Mat& target)
    : m_source(source), m_channels(channels), m_target(target) {
    const Taps xs = areaTaps(source.width, target.cols);
    const Taps ys = areaTaps(source.height, target.rows);
    m_xFirst = xs.first;
    m_xIndex = xs.index;
    m_xWeight = xs.weight;
    // Each source row's share of the output rows it falls in, in output-row order.
    m_rowFirst.assign(std::size_t(source.height) + 1, 0);
    for (int dy = 0; dy < target.rows; ++dy)
        for (int t = ys.first[std::size_t(dy)]; t < ys.first[std::size_t(dy) + 1]; ++t)
            ++m_rowFirst[std::size_t(ys.index[std::size_t(t)]) + 1];
    for (std::size_t s = 1; s < m_rowFirst.size(); ++s) m_rowFirst[s] += m_rowFirst[s - 1];
    m_rowOutput.resize(std::size_t(m_rowFirst.back()));
    m_rowWeight.resize(std::size_t(m_rowFirst.back()));
    m_lastRowOf.assign(std::size_t(target.rows), -1);
    std::vector<int> fill(m_rowFirst.begin(), m_rowFirst.end() - 1);
    for (int dy = 0; dy < target.rows; ++dy)
        for (int t = ys.first[std::size_t(dy)]; t < ys.first[std::size_t(dy) + 1]; ++t) {
            const int s = ys.index[std::size_t(t)];
            const int at = fill[std::size_t(s)]++;
            m_rowOutput[std::size_t(at)] = dy;
            m_rowWeight[std::size_t(at)] = ys.weight[std::size_t(t)];
            m_lastRowOf[std::size_t(dy)] = std::max(m_lastRowOf[std::size_t(dy)], s);
        }
    const std::size_t length = std::size_t(source.width) * std::size_t(channels);
    for (auto& slot : m_slots) slot.sums.assign(length, 0.0f);
}

void AreaRowShrinker::push(const unsigned char* row) {
    const int s = m_next++;
    if (s >= m_source.height) return;
    const std::size_t length = std::size_t(m_source.width) * std::size_t(m_channels);
    for (int k = m_rowFirst[std::size_t(s)]; k < m_rowFirst[std::size_t(s) + 1]; ++k) {
        const int dy = m_rowOutput[std::size_t(k)];
        Slot& slot = m_slots[std::size_t(dy) % m_slots.size()];
        if (slot.row != dy) {
            slot.row = dy;
            std::fill(slot.sums.begin(), slot.sums.end(), 0.0f);
        }
        // Vertical: the weighted sum of the source rows this output row covers,
        // in source order (a plain loop the compiler vectorises).
        float* __restrict acc = slot.sums.data();
        const float w = m_rowWeight[std::size_t(k)];
        for (std::size_t i = 0; i < length; ++i) acc[i] += w * float(row[i]);
        if (m_lastRowOf[std::size_t(dy)] == s) {
            switch (m_channels) {
                case 1:
                    finish<1>(slot, dy);
                    break;
                case 3:
                    finish<3>(slot, dy);
                    break;
                default:
                    finish<4>(slot, dy);
                    break;
            }
        }
    }
}

template <int Channels>
void AreaRowShrinker::finish(const Slot& slot, int dy) {
    // Horizontal: each output pixel from the blended row.
    const float* acc = slot.sums.data();
    unsigned char* out = m_target.ptr<unsigned char>(dy);
    for (int dx = 0; dx < m_target.cols; ++dx) {
        float sum[Channels] = {};
        for (int t = m_xFirst[std::size_t(dx)]; t < m_xFirst[std::size_t(dx) + 1]; ++t) {
            const float* p = acc + std::size_t(m_xIndex[std::size_t(t)]) * Channels;
            const float w = m_xWeight[std::size_t(t)];
            for (int c = 0; c < Channels; ++c) sum[c] += w * p[c];
        }
        for (int c = 0; c < Channels; ++c) out[dx * Channels + c] = cv::saturate_cast<unsigned char>(sum[c]);
    }
}

}  // namespace imaging
