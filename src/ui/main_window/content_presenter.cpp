/*
 * Implements the frame's title, subtitle and visibility rules purely from the values passed in.
 */
#include "ui/main_window/content_presenter.h"

#include "settings/pt_br_number.h"

namespace ContentPresenter {

QString title(const std::optional<QString>& folderName) {
    // Only a missing name falls back to "Vantelio"; an empty string is returned as it is.
    return folderName.value_or(QStringLiteral("Vantelio"));
}

QString toolbarSubtitle(std::int64_t photoCount, const std::optional<QDateTime>& firstCapturedAt) {
    if (photoCount <= 0) return QStringLiteral("Triagem para casamento e evento");
    QString text = formatCount(photoCount) + QStringLiteral(" fotos");
    // A missing or invalid date leaves just the count; a valid one is shown in local time as day,
    // pt-BR abbreviated month and year.
    if (firstCapturedAt && firstCapturedAt->isValid()) {
        text += QStringLiteral(" · ") + PtBrNumber::locale().toString(firstCapturedAt->toLocalTime().date(),
                                                                      QStringLiteral("d 'de' MMM 'de' yyyy"));
    }
    return text;
}

bool showsTopStrips(bool showsFilterBar, bool hasPhotos) {
    return showsFilterBar && hasPhotos;
}

bool showsSidebar(ColumnVisibility visibility, bool hasPhotos) {
    return visibility != ColumnVisibility::detailOnly && hasPhotos;
}

}  // namespace ContentPresenter
