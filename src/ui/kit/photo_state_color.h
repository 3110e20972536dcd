#pragma once

// One colour for a photo's analysis state, by the issue rule
// (analysis/photo_issue.h): Color::bad for a severe issue, Color::warn for any
// other issue, Color::good otherwise — also for a photo whose analysis failed
// or has not run, since only the flags are read.

#include <QColor>

#include "analysis/photo_item.h"

const QColor& photoStateColor(const PhotoItem& item);
