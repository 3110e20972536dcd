#pragma once

// What the detail area shows until the photo workspace takes it over: the
// welcome state (its message is the last error when one is set) while no
// photo is listed, the folder being read, or the placeholder of the view the
// workspace will show there. Pure functions; any thread.

#include <QString>
#include <optional>

#include "library/library_model_types.h"

namespace DetailPresenter {

enum class Content { welcome, reading, loupe, grid, compare, summary };

Content content(bool hasPhotos, bool isReadingFolder, bool showingSummary, DetailMode mode);

// The welcome text, or the last error in its place.
QString welcomeMessage(const std::optional<QString>& lastError);

struct Placeholder {
    QString symbol;
    QString title;
    QString description;
};
// For every content but the welcome state.
Placeholder placeholder(Content content);

}  // namespace DetailPresenter
