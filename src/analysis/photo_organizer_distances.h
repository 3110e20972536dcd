#pragma once

// PrintMatrix: the prints fetched for one organizer pass, packed for the
// all-pairs distance rows of that pass's threshold.
//
// printDistance maps the Euclidean distance of two prints through an
// increasing per-kind curve. The rows therefore first compute the Euclidean
// distance of every pair in single precision in a tight loop over contiguous
// blocks of 16 prints (dimension-major, no lookups or allocations per pair),
// and call printDistance only for the pairs whose Euclidean distance lies
// below the cut-off (with slack) where the curve passes the threshold. Every
// distance handed out is printDistance's own value.
//
// Prints are grouped by what printDistance can compare (kind, version,
// dimension). Built on one thread; row() may then run on many threads at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/vision/feature_print.h"

namespace PhotoOrganizer {

class PrintMatrix {
  public:
    static constexpr std::size_t kBlock = 16;

    // One entry per input item; null entries (or empty prints) take part in no
    // pair. A NaN threshold keeps no pair.
    PrintMatrix(const std::vector<FeaturePrintPtr>& prints, float threshold);

    std::size_t size() const { return m_slot.size(); }

    // Calls emit(j, d) for every j > i whose print is comparable with print i
    // and whose printDistance d is at most the threshold, in ascending j.
    void row(std::size_t i, const std::function<void(std::size_t, float)>& emit) const;

  private:
    struct Group {
        std::size_t dimension = 0;
        // Pairs whose Euclidean distance exceeds this cannot pass the
        // threshold; negative: no pair can.
        float cutoff = 0;
        std::vector<std::size_t> members;  // input indices, ascending
        std::vector<float> blocks;         // [block][dimension][kBlock]
    };
    struct Slot {
        std::int32_t group = -1;
        std::size_t position = 0;  // index in the group's members
    };

    float m_threshold;
    std::vector<FeaturePrintPtr> m_prints;
    std::vector<Slot> m_slot;
    std::vector<Group> m_groups;
};

}  // namespace PhotoOrganizer
