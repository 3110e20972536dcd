/*
 * Builds the summary card's figures and texts from the library rows, the photo groups and the
 * filter counts. make counts the kept photos itself and copies the rejected, unmarked and analysis
 * figures from the counts. The text helpers and fractions only read a SummaryContent or a number,
 * so they can run in any order once make has filled one.
 */
#include "ui/culling/summary_presenter.h"

#include <algorithm>
#include <cmath>

#include "settings/pt_br_number.h"

SummaryContent SummaryPresenter::make(const std::vector<PhotoItem>& rows,
                                      const std::vector<PhotoGroup>& groups, const FilterCounts& counts,
                                      double activeSeconds, const std::optional<QString>& folderName) {
    SummaryContent c;
    c.total = static_cast<std::int64_t>(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // A row is kept only when picked and not rejected; a row marked both is skipped, just as a
        // send skips it.
        if (!rows[r].isPicked || rows[r].isRejected) continue;
        ++c.kept;
        // Only the first kStripPhotos (6) kept rows reach the strip, but the kept count goes on
        // past six.
        if (c.stripRows.size() < kStripPhotos) c.stripRows.push_back(static_cast<int>(r));
    }
    c.rejected = counts.rejected;
    c.unmarked = counts.unmarked;
    c.closedEyes = counts.closedEyes;
    c.outOfFocus = counts.outOfFocus;
    c.rated = counts.rated;
    // Only burst groups count; other group kinds are ignored.
    c.burstGroups = std::count_if(groups.begin(), groups.end(),
                                  [](const PhotoGroup& g) { return g.kind == PhotoGroupKind::burst; });
    c.minutes = minutes(activeSeconds);
    // An absent or empty folder name falls back to the fixed default name.
    c.folderName = folderName && !folderName->isEmpty() ? *folderName : QStringLiteral("Vantelio");
    return c;
}

std::int64_t SummaryPresenter::minutes(double activeSeconds) {
    // !(x > 0) also catches NaN, along with zero and negatives; an infinite time gives 0 too. For
    // example, 150 seconds gives 2 minutes.
    if (!(activeSeconds > 0) || !std::isfinite(activeSeconds)) return 0;
    return static_cast<std::int64_t>(activeSeconds / 60);
}

QString SummaryPresenter::header(const SummaryContent& content) {
    const QString title =
        content.unmarked == 0 ? QStringLiteral("Triagem concluída") : QStringLiteral("Triagem em andamento");
    return title + QStringLiteral(" · ") + content.folderName;
}

QString SummaryPresenter::readyLine(std::int64_t minutes) {
    if (minutes == 0) return QStringLiteral("fotos prontas para editar.");
    return QStringLiteral("fotos prontas para editar, em ") + QString::number(minutes) +
           QStringLiteral(" min de triagem nesta sessão.");
}

QString SummaryPresenter::sendTitle(std::int64_t kept) {
    return QStringLiteral("Enviar as ") + formatCount(kept) + QStringLiteral(" ao Lightroom");
}

bool SummaryPresenter::canSend(std::int64_t kept, bool isExporting) {
    return kept > 0 && !isExporting;
}

double SummaryPresenter::keptFraction(const SummaryContent& content) {
    // The divisor is at least 1, so an empty library gives 0 rather than dividing by zero; 3 kept
    // of 12 gives 0.25.
    return static_cast<double>(content.kept) / static_cast<double>(std::max<std::int64_t>(content.total, 1));
}

double SummaryPresenter::rejectedFraction(const SummaryContent& content) {
    return static_cast<double>(content.rejected) /
           static_cast<double>(std::max<std::int64_t>(content.total, 1));
}
