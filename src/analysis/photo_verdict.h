#pragma once

// What the user reads first about one photo: a 0–100 score, a title, a
// one-sentence summary, an overall level and one check line per aspect.
// Computed on demand from a row (main thread); nothing is stored.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/analysis_records.h"

struct PhotoItem;

struct PhotoVerdict {
    enum class Level { good, warn, bad, neutral };

    struct Check {
        QString id;  // the line's label, unique within one verdict
        QString value;
        Level level = Level::neutral;
    };

    std::int64_t score = 0;  // 0…100
    QString title;
    QString summary;
    Level level = Level::good;
    std::vector<Check> checks;

    PhotoVerdict() = default;
    // `groupSize`: photos in the row's scene group, when the caller wants the
    // key photo of a group of two or more to say it is the best of its scene.
    explicit PhotoVerdict(const PhotoItem& item, std::optional<std::int64_t> groupSize = std::nullopt);

    // `combinedScore` as a percentage, halves away from zero, limited to 0…100
    // (NaN gives 0).
    static std::int64_t percentScore(double combinedScore);
};

VANTELIO_ENUM_CASES(PhotoVerdict::Level, 4, {PhotoVerdict::Level::good, "good"},
                    {PhotoVerdict::Level::warn, "warn"}, {PhotoVerdict::Level::bad, "bad"},
                    {PhotoVerdict::Level::neutral, "neutral"})
