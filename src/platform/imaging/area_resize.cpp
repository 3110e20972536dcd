#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imaging/image_scaling.h"

// The vector paths are x86-64's (SSE2, and AVX2 where the processor has it);
// every other processor runs the plain paths beside them.
#if defined(__x86_64__)
#define VANTELIO_AREA_VECTORS 1
#include <immintrin.h>
#else
#define VANTELIO_AREA_VECTORS 0
#endif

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

// acc[i] += w · row[i]: the vertical pass, in the widest vectors the
// processor has (the same multiplication and addition for each element either
// way, so the sums do not depend on which runs).
void accumulatePlain(float* __restrict acc, const unsigned char* __restrict row, std::size_t n, float w) {
    for (std::size_t i = 0; i < n; ++i) acc[i] += w * float(row[i]);
}

#if VANTELIO_AREA_VECTORS
__attribute__((target("avx2"))) void accumulateAvx2(float* __restrict acc,
                                                    const unsigned char* __restrict row, std::size_t n,
                                                    float w) {
    std::size_t i = 0;
    const __m256 weight = _mm256_set1_ps(w);
    for (; i + 8 <= n; i += 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i));
        const __m256 values = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
        _mm256_storeu_ps(acc + i, _mm256_add_ps(_mm256_loadu_ps(acc + i), _mm256_mul_ps(weight, values)));
    }
    for (; i < n; ++i) acc[i] += w * float(row[i]);
}

// Three channels: each pixel's sums as one vector of four floats (the fourth,
// the next pixel's first channel or the row's spare float, is dropped), with
// the same operations in the same order as one channel at a time.
void finishThreeInVectors(const float* acc, const int* xFirst, const int* xIndex, const float* xWeight,
                          int cols, unsigned char* out) {
    for (int dx = 0; dx < cols; ++dx) {
        __m128 sum = _mm_setzero_ps();
        for (int t = xFirst[dx]; t < xFirst[dx + 1]; ++t) {
            const __m128 p = _mm_loadu_ps(acc + std::size_t(xIndex[t]) * 3);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(xWeight[t]), p));
        }
        // Rounded to the nearest (even) and clamped to 0…255, as saturate_cast.
        const __m128i rounded = _mm_cvtps_epi32(sum);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(rounded, rounded), rounded));
        out[dx * 3] = static_cast<unsigned char>(bytes);
        out[dx * 3 + 1] = static_cast<unsigned char>(bytes >> 8);
        out[dx * 3 + 2] = static_cast<unsigned char>(bytes >> 16);
    }
}
#endif

void accumulate(float* acc, const unsigned char* row, std::size_t n, float w, bool vectors) {
#if VANTELIO_AREA_VECTORS
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (vectors && avx2) {
        accumulateAvx2(acc, row, n, w);
        return;
    }
#else
    (void)vectors;
#endif
    accumulatePlain(acc, row, n, w);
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

AreaRowShrinker::AreaRowShrinker(cv::Size source, int channels, cv::Mat& target, Path path)
    : m_source(source), m_channels(channels), m_target(target), m_vectors(path == Path::vectors) {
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
    // One float more than a row: the horizontal pass reads whole pixels of
    // three channels as four floats.
    const std::size_t length = std::size_t(source.width) * std::size_t(channels);
    for (auto& slot : m_slots) slot.sums.assign(length + 1, 0.0f);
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
        // in source order.
        accumulate(slot.sums.data(), row, length, m_rowWeight[std::size_t(k)], m_vectors);
        if (m_lastRowOf[std::size_t(dy)] == s) {
            switch (m_channels) {
                case 1:
                    finish<1>(slot, dy);
                    break;
                case 3:
#if VANTELIO_AREA_VECTORS
                    if (m_vectors) {
                        finishThreeInVectors(slot.sums.data(), m_xFirst.data(), m_xIndex.data(),
                                             m_xWeight.data(), m_target.cols,
                                             m_target.ptr<unsigned char>(dy));
                        break;
                    }
#endif
                    finish<3>(slot, dy);
                    break;
                default:
                    finish<4>(slot, dy);
                    break;
            }
        }
    }
}

}  // namespace imaging
