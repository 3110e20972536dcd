/*
 * Computes the numbers and texts of the progress and notice strips from plain figures: the stage
 * fraction and label, the counters and shares, a few fixed titles and the stacked notices. Each
 * call works only from its arguments.
 */
#include "ui/main_window/strip_presenter.h"

#include <algorithm>

#include "settings/pt_br_number.h"

namespace StripPresenter {

double progressFraction(const Stage& s) {
    if (s.stage == AnalysisStage::grouping) {
        // With nothing queued for grouping the bar reads full, and no division by zero takes
        // place.
        if (s.enrichTotal <= 0) return 1.0;
        return static_cast<double>(s.enriched) / static_cast<double>(s.enrichTotal);
    }
    // With no photos the bar reads empty; 3 of 10 processed gives 0.3.
    if (s.total <= 0) return 0.0;
    return static_cast<double>(s.processed) / static_cast<double>(s.total);
}

QString progressText(const Stage& s) {
    if (s.stage == AnalysisStage::grouping)
        return QStringLiteral("Rajadas e pessoas %1/%2").arg(s.enriched).arg(s.enrichTotal);
    return QStringLiteral("Olhos e foco %1/%2").arg(s.processed).arg(s.total);
}

Counters counters(std::int64_t photoCount, const FilterCounts& counts) {
    Counters c;
    c.total = photoCount;
    // With 50 photos, 12 unmarked and 10 picked, seen is 38 and pickedShare is 0.2. With no photos
    // the denominator is 1, so both shares stay at 0.
    c.seen = photoCount - counts.unmarked;
    c.picked = counts.picked;
    c.rejected = counts.rejected;
    c.unmarked = counts.unmarked;
    const double denominator = photoCount > 0 ? static_cast<double>(photoCount) : 1.0;
    c.pickedShare = static_cast<double>(counts.picked) / denominator;
    c.rejectedShare = static_cast<double>(counts.rejected) / denominator;
    return c;
}

QString seenSuffix(std::int64_t total) {
    return QStringLiteral("de ") + formatCount(total) + QStringLiteral(" vistas");
}

QString summaryButtonTitle(bool showingSummary) {
    return showingSummary ? QStringLiteral("Voltar") : QStringLiteral("Resumo");
}

QString aiSymbol() {
    return QStringLiteral("sparkles");
}

std::vector<Notice> notices(std::int64_t restoredSessionCount, const std::optional<QString>& preselectStatus,
                            const std::optional<QString>& exportStatus, PhotoFilter filter,
                            std::int64_t aiPickedCount, const std::optional<QString>& sessionNotice) {
    std::vector<Notice> out;
    // Pushed in stacking order, session first, whatever the enum's order. An absent status or a
    // restored count below 1 adds nothing.
    if (sessionNotice)
        out.push_back(
            {NoticeKind::session, QStringLiteral("exclamationmark.triangle.fill"), *sessionNotice, false});
    if (restoredSessionCount >= 1)
        out.push_back(
            {NoticeKind::restored, QStringLiteral("clock.arrow.circlepath"),
             QStringLiteral("Marcas da última vez restauradas: %1 foto(s).").arg(restoredSessionCount),
             false});
    // The promote link is offered only under the AI filter with at least one AI pick; the other
    // notices never offer it.
    if (preselectStatus)
        out.push_back({NoticeKind::preselect, aiSymbol(), *preselectStatus,
                       filter == PhotoFilter::aiPicked && aiPickedCount > 0});
    if (exportStatus)
        out.push_back(
            {NoticeKind::exportStatus, QStringLiteral("square.and.arrow.up"), *exportStatus, false});
    return out;
}

}  // namespace StripPresenter
