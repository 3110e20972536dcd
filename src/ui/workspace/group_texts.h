#pragma once

// The texts about a photo's burst or duplicate group: the loupe's note, the
// verdict panel's heading and advice, and the look-ahead to the next group.
// Pure functions of the photos and groups given; main thread or any.

#include <QString>
#include <optional>

#include "analysis/analysis_records.h"
#include "analysis/photo_item.h"

namespace GroupTexts {

// "Duplicata" or "Rajada".
QString kindName(PhotoGroupKind kind);

// The loupe's note of the photo's group: "Melhor da rajada · 5 fotos" for the
// key photo, "Duplicata · 2 fotos" for another; nothing without a group.
std::optional<QString> loupeNote(const PhotoItem& item, const PhotoGroup* group);

// "RAJADA · 5 FOTOS".
QString panelHeading(const PhotoGroup& group);

// Whether the photo is the one the analysis prefers in its group, in words.
QString advice(const PhotoItem& item, const PhotoGroup& group);

// The look-ahead when the photo after this one (`next`, in the order the
// photos are stepped through) starts another group of at least two photos
// (`nextGroup`, the group of `next`); nothing otherwise.
std::optional<QString> nextNote(const PhotoItem& item, const PhotoItem* next, const PhotoGroup* nextGroup);

}  // namespace GroupTexts
