#pragma once

// The titles of a photo's context menu, from its marks and the export mode at
// the moment the menu is built. Pure; main thread.

#include <QString>
#include <array>
#include <optional>

#include "analysis/color_label.h"
#include "analysis/photo_item.h"
#include "settings/analysis_settings.h"

struct PhotoMenuTitles {
    QString reveal;
    QString pick;
    QString aiPick;
    QString reject;
    QString starsMenu;
    std::array<QString, 6> stars;  // 0 … 5
    QString labelsMenu;
    std::array<QString, 5> labels;  // in the order of ColorLabel
    QString noLabel;
    QString pickAllInFilter;
    QString sendToLightroom;
    QString exportThisPhoto;

    static PhotoMenuTitles of(const PhotoItem& item, ExportMode mode);

    // The digit key of a label in the keyboard layer; purple has none.
    static std::optional<int> labelKey(ColorLabel label);
};
