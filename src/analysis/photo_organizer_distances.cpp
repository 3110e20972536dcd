#include "analysis/photo_organizer_distances.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

namespace PhotoOrganizer {

namespace {

using Signature = std::tuple<FeaturePrint::Kind, std::uint8_t, std::size_t>;

typedef float Float8 __attribute__((vector_size(32)));

// x86-64 builds blockSums twice, for AVX2 and for the baseline, and runs the
// AVX2 one where the processor has it (the same operations in the same order:
// AVX2 brings no fused multiply-add); other processors build the one portable
// version.
#if defined(__x86_64__)
#define VANTELIO_BLOCK_SUMS_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VANTELIO_BLOCK_SUMS_CLONES
#endif

static_assert(PrintMatrix::kBlock == 16, "blockSums handles 16 lanes");

// Sum over k of (block[k][l] − x[k])² in single precision for the 16 lanes l
// of one block, with even and odd k in separate accumulators. Only a
// pre-filter: its error is far below the slack of the cut-off, and every pair
// that passes is measured again by printDistance.
VANTELIO_BLOCK_SUMS_CLONES void blockSums(const float* block, const float* x, std::size_t dimension,
                                          float* out) {
    Float8 lowEven = {}, highEven = {}, lowOdd = {}, highOdd = {};
    std::size_t k = 0;
    for (; k + 1 < dimension; k += 2) {
        const float* p = block + k * PrintMatrix::kBlock;
        Float8 l0, h0, l1, h1;
        std::memcpy(&l0, p, sizeof l0);
        std::memcpy(&h0, p + 8, sizeof h0);
        std::memcpy(&l1, p + 16, sizeof l1);
        std::memcpy(&h1, p + 24, sizeof h1);
        const Float8 x0 = Float8{} + x[k];
        const Float8 x1 = Float8{} + x[k + 1];
        l0 -= x0;
        h0 -= x0;
        l1 -= x1;
        h1 -= x1;
        lowEven += l0 * l0;
        highEven += h0 * h0;
        lowOdd += l1 * l1;
        highOdd += h1 * h1;
    }
    if (k < dimension) {
        const float* p = block + k * PrintMatrix::kBlock;
        Float8 l0, h0;
        std::memcpy(&l0, p, sizeof l0);
        std::memcpy(&h0, p + 8, sizeof h0);
        const Float8 x0 = Float8{} + x[k];
        l0 -= x0;
        h0 -= x0;
        lowEven += l0 * l0;
        highEven += h0 * h0;
    }
    const Float8 low = lowEven + lowOdd;
    const Float8 high = highEven + highOdd;
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 8, &high, sizeof high);
}

// The Euclidean distance of two prints, formed as printDistance forms it
// before its calibration curve.
float euclidean(const FeaturePrint& a, const FeaturePrint& b) {
    double sum = 0.0;
    for (std::size_t k = 0; k < a.values().size(); ++k) {
        const double d = double(a.values()[k]) - double(b.values()[k]);
        sum += d * d;
    }
    return float(std::sqrt(sum));
}

// The Euclidean distance above which printDistance of prints of this kind
// and version exceeds `threshold`, found by bisection on pairs of unit
// vectors at a chosen angle (printDistance increases with the Euclidean
// distance). Negative when no pair can pass; infinite when every pair does.
float euclideanCutoff(FeaturePrint::Kind kind, std::uint8_t version, float threshold) {
    if (std::isnan(threshold)) return -1.0f;
    const FeaturePrint origin(kind, version, {1.0f, 0.0f});
    struct Probe {
        float euclidean;
        bool passes;
    };
    auto probe = [&](double angle) {
        const FeaturePrint other(kind, version, {float(std::cos(angle)), float(std::sin(angle))});
        const std::optional<float> d = printDistance(origin, other);
        return Probe{euclidean(origin, other), d && threshold >= *d};
    };
    constexpr double kPi = 3.14159265358979323846;
    if (probe(kPi).passes) return std::numeric_limits<float>::infinity();
    double low = 0.0, high = kPi;
    for (int step = 0; step < 60; ++step) {
        const double mid = 0.5 * (low + high);
        (probe(mid).passes ? low : high) = mid;
    }
    // Slack for the single-precision pre-filter; pairs near the cut-off are
    // settled by printDistance.
    return probe(high).euclidean * 1.001f + 1e-4f;
}

}  // namespace

PrintMatrix::PrintMatrix(const std::vector<FeaturePrintPtr>& prints, float threshold)
    : m_threshold(threshold), m_prints(prints), m_slot(prints.size()) {
    std::map<Signature, std::int32_t> groupOf;
    for (std::size_t i = 0; i < m_prints.size(); ++i) {
        const FeaturePrintPtr& print = m_prints[i];
        if (!print || print->values().empty()) continue;
        const Signature signature{print->kind(), print->version(), print->values().size()};
        auto [it, inserted] = groupOf.try_emplace(signature, std::int32_t(m_groups.size()));
        if (inserted) {
            Group group;
            group.dimension = print->values().size();
            group.cutoff = euclideanCutoff(print->kind(), print->version(), threshold);
            m_groups.push_back(std::move(group));
        }
        Group& group = m_groups[std::size_t(it->second)];
        m_slot[i] = Slot{it->second, group.members.size()};
        group.members.push_back(i);
    }

    for (Group& group : m_groups) {
        const std::size_t dimension = group.dimension;
        const std::size_t blockCount = (group.members.size() + kBlock - 1) / kBlock;
        group.blocks.assign(blockCount * dimension * kBlock, 0.0f);
        for (std::size_t q = 0; q < group.members.size(); ++q) {
            const std::vector<float>& values = m_prints[group.members[q]]->values();
            float* block = group.blocks.data() + (q / kBlock) * dimension * kBlock;
            const std::size_t lane = q % kBlock;
            for (std::size_t k = 0; k < dimension; ++k) block[k * kBlock + lane] = values[k];
        }
    }
}

void PrintMatrix::row(std::size_t i, const std::function<void(std::size_t, float)>& emit) const {
    const Slot slot = m_slot[i];
    if (slot.group < 0) return;
    const Group& group = m_groups[std::size_t(slot.group)];
    const std::size_t count = group.members.size();
    const std::size_t p = slot.position;
    if (p + 1 >= count || group.cutoff < 0) return;

    const FeaturePrint& print = *m_prints[i];
    const std::size_t dimension = group.dimension;
    const float* x = print.values().data();
    float sums[kBlock];
    for (std::size_t b = (p + 1) / kBlock; b * kBlock < count; ++b) {
        blockSums(group.blocks.data() + b * dimension * kBlock, x, dimension, sums);
        for (std::size_t lane = 0; lane < kBlock; ++lane) {
            const std::size_t q = b * kBlock + lane;
            if (q <= p || q >= count || !(std::sqrt(sums[lane]) <= group.cutoff)) continue;
            const std::size_t j = group.members[q];
            const std::optional<float> d = printDistance(print, *m_prints[j]);
            if (d && m_threshold >= *d) emit(j, *d);
        }
    }
}

}  // namespace PhotoOrganizer
