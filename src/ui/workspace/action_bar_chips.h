#pragma once

// The chips of the loupe's action bar for one photo: key, highlight and text
// of each, in order. Pure; main thread.

#include <QString>
#include <QStringList>

#include "analysis/photo_item.h"

struct ActionBarChip {
    QString key;
    bool isActive = false;
    QString text;       // empty for the stars and the colour dots
    QStringList texts;  // every text the chip shows in some state
    bool operator==(const ActionBarChip&) const = default;
};

struct ActionBarChips {
    ActionBarChip pick;
    ActionBarChip reject;
    ActionBarChip clear;
    ActionBarChip stars;
    ActionBarChip labels;
    ActionBarChip autoAdvance;
    ActionBarChip zoom;

    static ActionBarChips of(const PhotoItem& item, bool autoAdvance);
};
