#pragma once

// The photo counts shown beside the filters: one per filter except all,
// bursts and people, in filter order. A plain value.

#include <QUuid>
#include <cstdint>
#include <optional>

#include "analysis/photo_filter.h"
#include "analysis/photo_item.h"

struct FilterCounts {
    std::int64_t closedEyes = 0;
    std::int64_t uncertainEyes = 0;
    std::int64_t outOfFocus = 0;
    std::int64_t tooDark = 0;
    std::int64_t tooBright = 0;
    std::int64_t lookingAway = 0;
    std::int64_t cropped = 0;
    std::int64_t tilted = 0;
    std::int64_t smiling = 0;
    std::int64_t unwanted = 0;
    std::int64_t duplicates = 0;
    std::int64_t aiPicked = 0;
    std::int64_t picked = 0;
    std::int64_t rated = 0;
    std::int64_t rejected = 0;
    std::int64_t unmarked = 0;

    bool operator==(const FilterCounts&) const = default;

    // Adds `sign` (+1 or −1) to every count whose filter lets the photo through.
    void add(const PhotoItem& photo, std::int64_t sign = 1);

    // The count of a filter; nothing for all, bursts and people.
    std::optional<std::int64_t> count(PhotoFilter filter) const;

    // One pass over the rows.
    template <class Range>
    static FilterCounts of(const Range& rows) {
        FilterCounts counts;
        for (const PhotoItem& p : rows) counts.add(p);
        return counts;
    }
};

// Whether `filter` lets the photo through (the people filter: `person` is set
// and among the photo's people).
bool filterPasses(PhotoFilter filter, const PhotoItem& photo, const std::optional<QUuid>& person);
