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
    std::vector<int> first;      // per output index: offset into `index`/`weight`, plus the end
    std::vector<int> index;      // source index
    std::vector<float> weight;   // its share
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

template <int Channels>
void shrink(const cv::Mat& src, cv::Mat& dst, const Taps& xs, const Taps& ys) {
    const int sw = src.cols, dw = dst.cols, dh = dst.rows;
    const int rowLength = sw * Channels;
    std::vector<float> column(std::size_t(rowLength), 0.0f);  // rows blended vertically
    for (int dy = 0; dy < dh; ++dy) {
        // Vertical: the weighted sum of the source rows this output row covers,
        // over the whole width (a plain loop the compiler vectorises).
        float* __restrict acc = column.data();
        std::fill(column.begin(), column.end(), 0.0f);
        for (int t = ys.first[std::size_t(dy)]; t < ys.first[std::size_t(dy) + 1]; ++t) {
            const unsigned char* __restrict row = src.ptr<unsigned char>(ys.index[std::size_t(t)]);
            const float w = ys.weight[std::size_t(t)];
            for (int i = 0; i < rowLength; ++i) acc[i] += w * float(row[i]);
        }
        // Horizontal: each output pixel from the blended row.
        unsigned char* out = dst.ptr<unsigned char>(dy);
        for (int dx = 0; dx < dw; ++dx) {
            float sum[Channels] = {};
            for (int t = xs.first[std::size_t(dx)]; t < xs.first[std::size_t(dx) + 1]; ++t) {
                const float* p = acc + std::size_t(xs.index[std::size_t(t)]) * Channels;
                const float w = xs.weight[std::size_t(t)];
                for (int c = 0; c < Channels; ++c) sum[c] += w * p[c];
            }
            for (int c = 0; c < Channels; ++c) out[dx * Channels + c] = cv::saturate_cast<unsigned char>(sum[c]);
        }
    }
}

}  // namespace

cv::Mat areaResize(const cv::Mat& image, cv::Size size) {
    cv::Mat out;
    const bool shrinking = size.width >= 1 && size.height >= 1 && size.width <= image.cols &&
                           size.height <= image.rows;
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
    const Taps xs = areaTaps(image.cols, size.width);
    const Taps ys = areaTaps(image.rows, size.height);
    switch (channels) {
        case 1: shrink<1>(image, out, xs, ys); break;
        case 3: shrink<3>(image, out, xs, ys); break;
        default: shrink<4>(image, out, xs, ys); break;
    }
    return out;
}

}  // namespace imaging
