/*
 * Builds the visible list as row indices into the photo table. compute picks the base rows: under
 * the bursts filter, the members of the burst groups; otherwise filteredRows. In grid mode it then
 * hands them to gridOrdered for the hide, issue, stacking and score switches. isCandidate applies
 * the same filter and grid-switch checks to one photo, so a caller can tell whether a mark could
 * change the list.
 */
#include "library/visible_list.h"

#include <QHash>
#include <algorithm>
#include <numeric>

#include "analysis/photo_issue.h"
#include "library/filter_counts.h"
#include "library/photo_order.h"

namespace VisibleList {

namespace {

// The row passes the grid's hide and issue switches.
bool passesGridFilters(const PhotoItem& p, const BrowseState& state) {
    // Outside grid mode the switches do not apply and every photo passes, which matches compute
    // running gridOrdered only in grid mode.
    if (state.viewMode != DetailMode::grid) return true;
    if (state.gridHidesRejected && p.isRejected) return false;
    if (state.gridOnlyIssues && !hasIssue(p)) return false;
    return true;
}

}  // namespace

bool isCandidate(const PhotoItem& p, const BrowseState& state) {
    // The bursts filter is decided from groups, not from the photo, so it is skipped here and only
    // the grid switches count.
    if (state.filter != PhotoFilter::bursts && !filterPasses(state.filter, p, state.selectedPersonID))
        return false;
    return passesGridFilters(p, state);
}

bool hasIssue(const PhotoItem& p) {
    return photoIssue(p) != PhotoIssue::none;
}

std::vector<int> filteredRows(const PhotoTable& table, const BrowseState& state) {
    std::vector<int> rows;
    // Under the all filter the rows are 0..size-1 with no per-row check; a table of 3 photos gives
    // {0, 1, 2}.
    if (state.filter == PhotoFilter::all) {
        rows.resize(static_cast<std::size_t>(table.size()));
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    }
    for (int i = 0; i < table.size(); ++i)
        if (filterPasses(state.filter, table.at(i), state.selectedPersonID)) rows.push_back(i);
    return rows;
}

std::vector<int> gridOrdered(const PhotoTable& table, std::vector<int> rows, const BrowseState& state) {
    // Skipped when neither switch is on, since passesGridFilters would then keep every row.
    if (state.gridHidesRejected || state.gridOnlyIssues)
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](int r) { return !passesGridFilters(table.at(r), state); }),
                   rows.end());
    if (state.gridStacksBursts) {
        QHash<QUuid, int> representative;  // group id → row
        for (const int r : rows) {
            const PhotoItem& p = table.at(r);
            if (!p.groupID) continue;
            // The first row seen for a group becomes its representative, and a key photo later in
            // the list replaces it. Rows already removed by the switches above cannot be chosen.
            // If several rows are key photos, the last one wins.
            if (!representative.contains(*p.groupID) || p.isKeyPhoto) representative.insert(*p.groupID, r);
        }
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](int r) {
                                      const PhotoItem& p = table.at(r);
                                      // Ungrouped photos always stay; a grouped photo stays only
                                      // if it is its group's representative.
                                      return p.groupID && representative.value(*p.groupID) != r;
                                  }),
                   rows.end());
    }
    if (state.gridSortsByScore)
        std::stable_sort(rows.begin(), rows.end(),
                         [&](int a, int b) { return table.at(a).combinedScore > table.at(b).combinedScore; });
    return rows;
}

std::vector<int> compute(const PhotoTable& table, const std::vector<PhotoGroup>& groups,
                         const BrowseState& state) {
    std::vector<int> rows;
    if (state.filter == PhotoFilter::bursts) {
        for (const PhotoGroup& group : groups) {
            if (group.kind != PhotoGroupKind::burst) continue;
            std::vector<int> members;
            members.reserve(group.photoIDs.size());
            for (const QUuid& id : group.photoIDs)
                if (const auto r = table.row(id)) members.push_back(*r);
            // Each group's members are ordered by capture date, then by name, and groups are
            // appended in the order of `groups`.
            std::stable_sort(members.begin(), members.end(),
                             [&](int a, int b) { return byCaptureDateThenName(table.at(a), table.at(b)); });
            rows.insert(rows.end(), members.begin(), members.end());
        }
    } else {
        rows = filteredRows(table, state);
    }
    // gridOrdered takes the rows by value, so moving them avoids a copy.
    if (state.viewMode == DetailMode::grid) return gridOrdered(table, std::move(rows), state);
    return rows;
}

}  // namespace VisibleList
