#pragma once

// What the main window's frame shows, from model state: the window title, the
// toolbar's subtitle, and which of the top strips and the filter sidebar are
// laid out. Pure functions; any thread.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

#include "library/library_model_types.h"

namespace ContentPresenter {

// The folder's name, or "Vantelio" when no folder name is set (an empty name
// stays empty).
QString title(const std::optional<QString>& folderName);

// "Triagem para casamento e evento" without photos; otherwise the grouped
// photo count and " fotos", then " · " and the first photo's capture day,
// abbreviated month and year in pt-BR when it has a capture date.
QString toolbarSubtitle(std::int64_t photoCount, const std::optional<QDateTime>& firstCapturedAt);

// The progress and notice strips with their divider.
bool showsTopStrips(bool showsFilterBar, bool hasPhotos);
// The filter sidebar with its divider.
bool showsSidebar(ColumnVisibility visibility, bool hasPhotos);

}  // namespace ContentPresenter
