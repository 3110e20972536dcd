#pragma once

// What the mode switch, the progress strip and the notice strip show, from
// model state. Pure functions; any thread.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/photo_filter.h"
#include "library/filter_counts.h"
#include "library/library_model_types.h"

namespace StripPresenter {

// The analysis figures the stage bar reads.
struct Stage {
    AnalysisStage stage = AnalysisStage::idle;
    std::int64_t processed = 0;
    std::int64_t total = 0;
    std::int64_t enriched = 0;
    std::int64_t enrichTotal = 0;
};

// The stage bar's value: enriched ÷ queued while grouping (1 when nothing is
// queued), otherwise processed ÷ total (0 without photos). Not clamped.
double progressFraction(const Stage& stage);
// "Rajadas e pessoas 3/10" while grouping, otherwise "Olhos e foco 3/10";
// plain digits.
QString progressText(const Stage& stage);

// The strip's counters, from one count of the filters.
struct Counters {
    std::int64_t total = 0;
    std::int64_t seen = 0;  // photos with a pick, a rejection or a star
    std::int64_t picked = 0;
    std::int64_t rejected = 0;
    std::int64_t unmarked = 0;
    double pickedShare = 0;  // of all photos (denominator 1 without photos)
    double rejectedShare = 0;
};
Counters counters(std::int64_t photoCount, const FilterCounts& counts);

// "de 1.234 vistas"
QString seenSuffix(std::int64_t total);

// "Voltar" while the summary shows, "Resumo" otherwise.
QString summaryButtonTitle(bool showingSummary);

// The notices, in the order they stack (`session`, about the marks' file, on top).
enum class NoticeKind { restored, preselect, exportStatus, session };
struct Notice {
    NoticeKind kind = NoticeKind::restored;
    QString symbol;
    QString text;
    // Preselect only: the "Passar para pré-seleção" link is offered.
    bool offersPromote = false;
};
std::vector<Notice> notices(std::int64_t restoredSessionCount, const std::optional<QString>& preselectStatus,
                            const std::optional<QString>& exportStatus, PhotoFilter filter,
                            std::int64_t aiPickedCount,
                            const std::optional<QString>& sessionNotice = std::nullopt);

// The symbol of a few small stars: the AI notice, the sidebar's AI row and
// the AI sheet's footer.
QString aiSymbol();

}  // namespace StripPresenter
