// The current photo, group lookups, group jumps, selection repair and the
// neighbour prefetch. Every move walks the visible rows as they are at the
// call; nothing copies a row.

#include <algorithm>

#include "library/library_model.h"
#include "library/photo_order.h"

// Null when nothing is selected and also when the selected id no longer has a row, for example
// after the photo was removed.
const PhotoItem* LibraryModel::currentItem() const {
    if (!m_selection) return nullptr;
    const auto r = m_table.row(*m_selection);
    return r ? &m_table.at(*r) : nullptr;
}

// Goes from photo id to row to the row's groupID, then searches m_groups linearly; an unknown
// photo, an ungrouped photo or a group id missing from m_groups each give null.
const PhotoGroup* LibraryModel::group(const QUuid& containing) const {
    const auto r = m_table.row(containing);
    if (!r) return nullptr;
    const std::optional<QUuid>& groupID = m_table.at(*r).groupID;
    if (!groupID) return nullptr;
    const auto it =
        std::find_if(m_groups.begin(), m_groups.end(), [&](const PhotoGroup& g) { return g.id == *groupID; });
    return it == m_groups.end() ? nullptr : &*it;
}

// Photo ids without a row are skipped, so the result can be shorter than photoIDs or empty; the
// stable sort keeps photoIDs order among ties.
std::vector<int> LibraryModel::rows(const PhotoGroup& in) const {
    std::vector<int> members;
    members.reserve(in.photoIDs.size());
    for (const QUuid& id : in.photoIDs)
        if (const auto r = m_table.row(id)) members.push_back(*r);
    std::stable_sort(members.begin(), members.end(),
                     [&](int a, int b) { return byCaptureDateThenName(m_table.at(a), m_table.at(b)); });
    return members;
}

// Walks the visible list from the selection for the nearest row whose group differs from the
// current one; ungrouped rows are passed over. Example: visible groups [A, A, none, B] with the
// selection at 0 and direction +1 stop at index 3.
void LibraryModel::jumpGroup(int direction) {
    if (!m_selection) return;
    const auto start = visiblePosition(*m_selection);
    if (!start) return;
    const std::vector<int>& visible = visibleRows();
    const std::optional<QUuid> current = m_table.at(visible[static_cast<std::size_t>(*start)]).groupID;
    auto isOtherGroup = [&](std::size_t i) {
        const std::optional<QUuid>& g = m_table.at(visible[i]).groupID;
        // When the current photo is ungrouped, current is empty and any grouped row counts.
        return g && g != current;
    };

    std::optional<std::size_t> found;
    if (direction >= 0) {
        for (std::size_t i = static_cast<std::size_t>(*start) + 1; i < visible.size() && !found; ++i)
            if (isOtherGroup(i)) found = i;
    } else {
        // Counts i down from the start and tests i - 1, so the unsigned index never wraps; a start
        // of 0 finds nothing.
        for (std::size_t i = static_cast<std::size_t>(*start); i > 0 && !found; --i)
            if (isOtherGroup(i - 1)) found = i - 1;
    }
    if (!found) return;
    const QUuid target = m_table.at(visible[*found]).id;
    if (const PhotoGroup* targetGroup = group(target)) {
        // The members come from the whole table in capture order, not from the visible list, so
        // the chosen first member can be one the filter hides.
        const std::vector<int> members = rows(*targetGroup);
        if (!members.empty()) return setSelection(m_table.at(members.front()).id);
    }
    // Reached when the group lookup fails or none of its members has a row: the found photo itself
    // is selected.
    setSelection(target);
}

// Only in grid mode. A missing selection, or an id without a row, goes to the first visible photo;
// a visible selection stays. A hidden one goes first to a visible photo of its own group, then to
// the first visible photo ordered after it, then to the last visible photo. Example: visible dates
// [1, 3, 5] and a hidden ungrouped photo dated 4 give the photo dated 5.
void LibraryModel::repairSelection() {
    if (m_browse.viewMode != DetailMode::grid) return;
    const std::vector<int>& visible = visibleRows();
    auto idAt = [&](std::size_t i) { return m_table.at(visible[i]).id; };
    const std::optional<QUuid> first = visible.empty() ? std::nullopt : std::optional<QUuid>(idAt(0));
    const std::optional<int> selectedRow = m_selection ? m_table.row(*m_selection) : std::nullopt;
    if (!selectedRow) return setSelection(first);
    if (visiblePosition(*m_selection)) return;

    const PhotoItem& selected = m_table.at(*selectedRow);
    if (selected.groupID) {
        for (std::size_t i = 0; i < visible.size(); ++i)
            if (m_table.at(visible[i]).groupID == selected.groupID) return setSelection(idAt(i));
    }
    for (std::size_t i = 0; i < visible.size(); ++i)
        if (byCaptureDateThenName(selected, m_table.at(visible[i]))) return setSelection(idAt(i));
    setSelection(visible.empty() ? std::nullopt : std::optional<QUuid>(idAt(visible.size() - 1)));
}

// Collects the two following URLs and then the previous one, skipping those past either end; a
// photo that is not visible prefetches nothing, while a lone visible photo still passes an empty
// list.
void LibraryModel::prefetchNeighbours(const QUuid& id) {
    const auto position = visiblePosition(id);
    if (!position) return;
    const std::vector<int>& visible = visibleRows();
    const std::size_t i = static_cast<std::size_t>(*position);
    std::vector<QUrl> urls;
    for (const std::size_t next : {i + 1, i + 2})
        if (next < visible.size()) urls.push_back(m_table.at(visible[next]).url);
    if (i > 0) urls.push_back(m_table.at(visible[i - 1]).url);
    if (m_previewPrefetcher) m_previewPrefetcher(urls);
}

void LibraryModel::setPreviewPrefetcher(PreviewPrefetcher prefetcher) {
    m_previewPrefetcher = std::move(prefetcher);
}
