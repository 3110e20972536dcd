#pragma once

// The visible list, the one list the filmstrip and the grid show and every
// selection move walks, as rows of the photo table (no row is copied).
//
// Under the bursts filter: the photos of every burst group in group order,
// each group's photos in library order (ids no longer in the table skipped).
// Under any other filter: the rows the filter lets through, in library order.
// In grid mode that list then goes through the grid switches, in this order:
// hide rejected, only photos with an issue, one photo per group (the key photo
// when it is still in the list, else the group's first), best score first
// (stable). Pure functions; any thread.

#include <vector>

#include "analysis/photo_item.h"
#include "library/browse_state.h"
#include "library/photo_table.h"

namespace VisibleList {

std::vector<int> compute(const PhotoTable& table, const std::vector<PhotoGroup>& groups,
                         const BrowseState& state);

// The rows the filter lets through, in library order (the bursts filter here
// keeps the rows of kind burst, like the counts).
std::vector<int> filteredRows(const PhotoTable& table, const BrowseState& state);

// The grid switches applied to `rows` (only in grid mode).
std::vector<int> gridOrdered(const PhotoTable& table, std::vector<int> rows, const BrowseState& state);

// Whether the photo passes the filter and the grid's hide and issue switches
// (under the bursts filter, which reads groups and not the photo, only the
// switches). Marks change the visible list only through this: a mark that
// leaves it the same for every changed photo leaves the list as it was.
bool isCandidate(const PhotoItem& photo, const BrowseState& state);

// The photo has an issue the grid's issue switch looks for.
bool hasIssue(const PhotoItem& photo);

}  // namespace VisibleList
