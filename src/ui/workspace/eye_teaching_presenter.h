#pragma once

// The texts and tints of the eye-teaching block for one photo, from the
// closed-eye settings shown to the windows. Pure functions; main thread.

#include <QColor>
#include <QString>
#include <optional>

#include "analysis/photo_item.h"
#include "settings/analysis_settings.h"

namespace EyeTeachingPresenter {

// The block shows for a photo with an analysis, no error and no analysis running.
bool isShown(const PhotoItem& item);

// "Marque se esta foto tem olhos abertos ou fechados. Com pelo menos 2 de cada tipo, …"
QString explanation(const ClosedEyesSettings& closedEyes);

// The user's correction of the photo: true = closed, false = open.
std::optional<bool> correction(const ClosedEyesSettings& closedEyes, const PhotoItem& item);

// The tints of the two answers: green or red for the stored answer, else secondary.
QColor openTint(std::optional<bool> correction);
QColor closedTint(std::optional<bool> correction);

// "0 abertos · 0 fechados · limiar manual 0.200" and, for a corrected photo,
// " · esta foto foi corrigida".
QString thresholdStatus(const ClosedEyesSettings& closedEyes, const PhotoItem& item);

}  // namespace EyeTeachingPresenter
