#pragma once

// What a cell of the photo grid shows besides its thumbnail: the caption
// under it, the issue dot at its top right and whether it is drawn as a
// stack of a burst or duplicate group.
//
// Pure; any thread.

#include <QString>

#include "analysis/photo_item.h"

namespace GridCellPresenter {

// The file name without its extension, or only its trailing run of numbers
// (digits of any script) when that run has 3 or more characters: IMG_4821
// gives "4821", _DSC0042 "0042", DSC_12 "DSC_12".
QString shortName(const QString& fileName);

// The group a cell stacks: only a group of two photos or more counts; null
// otherwise.
const PhotoGroup* stackOf(const PhotoGroup* group);

// The short name; with a duplicate stack " · ", the size and " parecidas";
// with a burst stack " · rajada".
QString caption(const QString& fileName, const PhotoGroup* stack);

// The issue dot: a spinner while analysing; nothing without an issue and
// without an error; else a bad dot for a severe issue and a warning dot for
// any other issue or a failed analysis.
enum class IssueDot { none, spinner, warn, bad };
IssueDot issueDot(const PhotoItem& item);

// The cell's accessible label: the file name, ", " and the verdict line.
QString accessibleLabel(const PhotoItem& item);

}  // namespace GridCellPresenter
