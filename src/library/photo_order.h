#pragma once

// The library's photo order.

#include <QString>

#include "analysis/photo_item.h"

// Natural order of two file names, as a file browser lists them: runs of
// digits compare by value, letter case is ignored (pt-BR collation).
// Returns <0, 0 or >0. Any thread.
int compareFileNames(const QString& a, const QString& b);

// a goes before b: a dated photo before an undated one; two dated photos by
// date; otherwise (equal dates, or neither dated) by compareFileNames of the
// last path components. Use with a stable sort.
bool byCaptureDateThenName(const PhotoItem& a, const PhotoItem& b);
