#pragma once

// What the filter sidebar lists: its sections, each row's title, symbol,
// count, selection, accent and whether it is listed, the pinned AI row, and
// the people under the people filter. Pure functions; any thread.

#include <QString>
#include <cstdint>
#include <vector>

#include "analysis/analysis_records.h"
#include "analysis/photo_filter.h"
#include "library/filter_counts.h"

namespace SidebarPresenter {

// The counts every row reads, taken once per refresh.
struct Figures {
    FilterCounts counts;
    std::int64_t photoCount = 0;
    std::int64_t burstGroupCount = 0;
    std::int64_t peopleCount = 0;
};

struct Row {
    PhotoFilter filter = PhotoFilter::all;
    QString title;
    QString symbol;
    std::int64_t count = 0;
    bool isSelected = false;
    bool accent = false;  // the count is drawn in the accent colour
    bool listed = true;
};

struct Section {
    QString heading;
    std::vector<Row> rows;
};

// The three scrolling sections, every row present (unlisted ones with
// `listed` false), in order.
std::vector<Section> sections(const Figures& figures, PhotoFilter current);
// The "Sugestão da IA" row pinned at the foot.
Row aiRow(const Figures& figures, PhotoFilter current);

// The person rows follow the "Pessoas" row only while the people filter is current.
bool showsPeople(PhotoFilter current);
// "12 fotos · 30 rostos", plain digits.
QString personDetail(std::int64_t photoCount, std::int64_t faceCount);

// The number of burst groups (duplicate groups do not count).
std::int64_t burstGroupCount(const std::vector<PhotoGroup>& groups);

}  // namespace SidebarPresenter
