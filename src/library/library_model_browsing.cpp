// The filtered and visible lists and the id-to-position index.

#include <QHash>
#include <algorithm>

#include "analysis/photo_issue.h"
#include "library/filter_counts.h"
#include "library/library_model.h"

// With the all filter the whole item list comes back as a copy; otherwise items keep their list
// order and are kept only when filterPasses accepts them for the current filter and selected
// person.
std::vector<PhotoItem> LibraryModel::filteredItems() const {
    if (m_filter == PhotoFilter::all) return m_items;
    std::vector<PhotoItem> out;
    for (const PhotoItem& p : m_items)
        if (filterPasses(m_filter, p, m_selectedPersonID)) out.push_back(p);
    return out;
}

std::vector<PhotoItem> LibraryModel::visibleItems() const {
    std::vector<PhotoItem> list;
    // In the bursts filter the list is built group by group from burst groups only, and member ids
    // with no item in the list are skipped.
    if (m_filter == PhotoFilter::bursts) {
        for (const PhotoGroup& group : m_groups) {
            if (group.kind != PhotoGroupKind::burst) continue;
            std::vector<PhotoItem> members;
            for (const QUuid& id : group.photoIDs)
                if (const auto position = indexOf(id))
                    members.push_back(m_items[static_cast<std::size_t>(*position)]);
            // Sorting happens within each group, so groups stay in m_groups order while each burst
            // reads by capture date, then name.
            std::stable_sort(members.begin(), members.end(), byCaptureDateThenName);
            list.insert(list.end(), std::make_move_iterator(members.begin()),
                        std::make_move_iterator(members.end()));
        }
    } else {
        list = filteredItems();
    }
    // Only grid mode trims and reorders further; other view modes get the list as built.
    if (m_viewMode == DetailMode::grid) return gridOrdered(std::move(list));
    return list;
}

std::vector<PhotoItem> LibraryModel::gridOrdered(std::vector<PhotoItem> list) const {
    // The grid options apply one after another in this order, so the final score sort sees only
    // the photos that survived the earlier removals.
    if (m_gridHidesRejected)
        list.erase(std::remove_if(list.begin(), list.end(), [](const PhotoItem& p) { return p.isRejected; }),
                   list.end());
    if (m_gridOnlyIssues)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const PhotoItem& p) { return photoIssue(p) == PhotoIssue::none; }),
                   list.end());
    if (m_gridStacksBursts) {
        QHash<QUuid, QUuid> representative;  // group id → photo id
        for (const PhotoItem& p : list) {
            if (!p.groupID) continue;
            // The representative is the first photo of the group in list order, replaced by any
            // key photo met later; with two key photos the last one wins. Because rejected and
            // issue-free photos are already gone, it is always a photo that stays.
            if (!representative.contains(*p.groupID) || p.isKeyPhoto) representative.insert(*p.groupID, p.id);
        }
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const PhotoItem& p) {
                                      // Ungrouped photos always stay; a grouped photo stays only
                                      // if it is its group's representative, so each group shows
                                      // as one tile.
                                      return p.groupID && representative.value(*p.groupID) != p.id;
                                  }),
                   list.end());
    }
    if (m_gridSortsByScore)
        std::stable_sort(list.begin(), list.end(), [](const PhotoItem& a, const PhotoItem& b) {
            return a.combinedScore > b.combinedScore;
        });
    return list;
}

std::optional<int> LibraryModel::indexOf(const QUuid& id) const {
    const auto cached = m_indexCache.constFind(id);
    if (cached != m_indexCache.cend()) {
        // A cached position is trusted only if it is in range and the item there still has this
        // id, so stale entries after the list changes are caught.
        const int p = cached.value();
        if (p >= 0 && static_cast<std::size_t>(p) < m_items.size() &&
            m_items[static_cast<std::size_t>(p)].id == id)
            return p;
    }
    // Any miss rebuilds the whole index from m_items. With duplicate ids the later position wins,
    // and an id not in the list costs a full rebuild on every call before returning nullopt.
    QHash<QUuid, int> rebuilt;
    rebuilt.reserve(static_cast<qsizetype>(m_items.size()));
    for (std::size_t i = 0; i < m_items.size(); ++i) rebuilt.insert(m_items[i].id, static_cast<int>(i));
    m_indexCache = std::move(rebuilt);
    const auto found = m_indexCache.constFind(id);
    if (found == m_indexCache.cend()) return std::nullopt;
    return found.value();
}
