#pragma once

// What the photo list is looked at through: the filter, the chosen person,
// the view mode and the four grid switches. The visible list is computed
// from it, the rows and the groups (see visible_list.h). A plain value.

#include <QUuid>
#include <optional>

#include "analysis/photo_filter.h"
#include "library/library_model_types.h"

struct BrowseState {
    PhotoFilter filter = PhotoFilter::all;
    std::optional<QUuid> selectedPersonID;
    DetailMode viewMode = DetailMode::loupe;
    bool gridStacksBursts = true;
    bool gridHidesRejected = false;
    bool gridOnlyIssues = false;
    bool gridSortsByScore = false;

    bool operator==(const BrowseState&) const = default;
};
