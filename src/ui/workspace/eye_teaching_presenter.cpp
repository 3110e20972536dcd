/*
 * Builds the eye-teaching block's texts and tints from ClosedEyesSettings. correction looks the
 * photo up in the settings' overrides, and the tint functions and thresholdStatus turn that answer
 * into colours and words.
 */
#include "ui/workspace/eye_teaching_presenter.h"

#include <QStringList>

#include "library/file_url.h"
#include "ui/kit/system_color.h"
#include "ui/workspace/point_number.h"

namespace EyeTeachingPresenter {

bool isShown(const PhotoItem& item) {
    return item.analysis && !item.analysisError && !item.isAnalyzing;
}

QString explanation(const ClosedEyesSettings& closedEyes) {
    return QStringLiteral("Marque se esta foto tem olhos abertos ou fechados. Com pelo menos ") +
           QString::number(closedEyes.minLessonsPerClass) +
           QStringLiteral(" de cada tipo, o app ajusta o limiar sozinho.");
}

std::optional<bool> correction(const ClosedEyesSettings& closedEyes, const PhotoItem& item) {
    // Overrides are keyed by the file path taken from the photo's URL, not by the photo's id.
    const auto it = closedEyes.overrides.find(FileUrl::path(item.url));
    if (it == closedEyes.overrides.end()) return std::nullopt;
    return it->second;
}

QColor openTint(std::optional<bool> correction) {
    // A nullopt never equals false, so only an explicit open answer turns this tint green.
    return correction == false ? SystemColor::green() : SystemColor::secondary();
}

QColor closedTint(std::optional<bool> correction) {
    return correction == true ? SystemColor::red() : SystemColor::secondary();
}

QString thresholdStatus(const ClosedEyesSettings& closedEyes, const PhotoItem& item) {
    QStringList parts{QString::number(closedEyes.openLessons()) + QStringLiteral(" abertos"),
                      QString::number(closedEyes.closedLessons()) + QStringLiteral(" fechados")};
    // The learned threshold shows only when it is both enabled and present; otherwise the manual
    // one shows, e.g. "2 abertos · 3 fechados · limiar manual 0.200".
    if (closedEyes.useLearnedThreshold && closedEyes.learnedClosedEAR)
        parts << QStringLiteral("limiar aprendido ") + PointNumber::fixed(*closedEyes.learnedClosedEAR, 3);
    else
        parts << QStringLiteral("limiar manual ") + PointNumber::fixed(closedEyes.closedEAR, 3);
    // The optional tests true for any stored answer, open or closed.
    if (correction(closedEyes, item)) parts << QStringLiteral("esta foto foi corrigida");
    return parts.join(QStringLiteral(" · "));
}

}  // namespace EyeTeachingPresenter
