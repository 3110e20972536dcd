#pragma once

// The figures and texts of the culling summary card.
//
// The kept photos are those picked and not rejected: the photos that sending
// the pre-selection takes. A photo marked picked and rejected at once is not
// kept, so the card never promises more photos than a send delivers; the
// strip, the headline, the legend, the bar and the send button agree.
//
// Pure; any thread.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/photo_item.h"
#include "library/filter_counts.h"

struct SummaryContent {
    std::int64_t total = 0;
    std::int64_t kept = 0;
    std::int64_t rejected = 0;
    std::int64_t unmarked = 0;
    std::int64_t closedEyes = 0;
    std::int64_t outOfFocus = 0;
    std::int64_t rated = 0;
    std::int64_t burstGroups = 0;
    std::int64_t minutes = 0;
    std::vector<int> stripRows;  // rows of the first six kept photos, in library order
    QString folderName;

    bool operator==(const SummaryContent&) const = default;
};

namespace SummaryPresenter {

constexpr std::size_t kStripPhotos = 6;

// `rows` in library order; `counts` over the same rows.
SummaryContent make(const std::vector<PhotoItem>& rows, const std::vector<PhotoGroup>& groups,
                    const FilterCounts& counts, double activeSeconds,
                    const std::optional<QString>& folderName);

// Whole minutes of the culling time, truncated; 0 for a time that is not a
// positive number.
std::int64_t minutes(double activeSeconds);

// "Triagem concluída" or "Triagem em andamento", " · " and the folder name.
QString header(const SummaryContent& content);
QString readyLine(std::int64_t minutes);
QString sendTitle(std::int64_t kept);
bool canSend(std::int64_t kept, bool isExporting);
// The kept and rejected shares of the bar, of max(total, 1).
double keptFraction(const SummaryContent& content);
double rejectedFraction(const SummaryContent& content);

}  // namespace SummaryPresenter
