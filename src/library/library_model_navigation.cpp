// The current photo, group lookups, group jumps, selection repair and the
// neighbour prefetch. Every move walks visibleItems() as it is at the call.

#include <algorithm>

#include "library/library_model.h"
#include "library/thumbnail_cache.h"

namespace {

std::optional<std::size_t> positionIn(const std::vector<PhotoItem>& list, const QUuid& id) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const PhotoItem& p) { return p.id == id; });
    if (it == list.end()) return std::nullopt;
    return static_cast<std::size_t>(it - list.begin());
}

}  // namespace

std::optional<PhotoItem> LibraryModel::currentItem() const {
    if (!m_selection) return std::nullopt;
    const auto position = indexOf(*m_selection);
    if (!position) return std::nullopt;
    return m_items[static_cast<std::size_t>(*position)];
}

std::optional<PhotoGroup> LibraryModel::group(const QUuid& containing) const {
    const auto position = indexOf(containing);
    if (!position) return std::nullopt;
    const std::optional<QUuid>& groupID = m_items[static_cast<std::size_t>(*position)].groupID;
    if (!groupID) return std::nullopt;
    const auto it =
        std::find_if(m_groups.begin(), m_groups.end(), [&](const PhotoGroup& g) { return g.id == *groupID; });
    if (it == m_groups.end()) return std::nullopt;
    return *it;
}

std::vector<PhotoItem> LibraryModel::items(const PhotoGroup& in) const {
    std::vector<PhotoItem> members;
    members.reserve(in.photoIDs.size());
    for (const QUuid& id : in.photoIDs)
        if (const auto position = indexOf(id))
            members.push_back(m_items[static_cast<std::size_t>(*position)]);
    std::stable_sort(members.begin(), members.end(), byCaptureDateThenName);
    return members;
}

void LibraryModel::jumpGroup(int direction) {
    if (!m_selection) return;
    const std::vector<PhotoItem> visible = visibleItems();
    const auto start = positionIn(visible, *m_selection);
    if (!start) return;
    const std::optional<QUuid> current = visible[*start].groupID;
    auto isOtherGroup = [&](const PhotoItem& p) { return p.groupID && p.groupID != current; };

    std::optional<std::size_t> found;
    if (direction >= 0) {
        for (std::size_t i = *start + 1; i < visible.size() && !found; ++i)
            if (isOtherGroup(visible[i])) found = i;
    } else {
        for (std::size_t i = *start; i > 0 && !found; --i)
            if (isOtherGroup(visible[i - 1])) found = i - 1;
    }
    if (!found) return;
    const PhotoItem& target = visible[*found];
    if (const auto targetGroup = group(target.id)) {
        const std::vector<PhotoItem> members = items(*targetGroup);
        if (!members.empty()) return setSelection(members.front().id);
    }
    setSelection(target.id);
}

void LibraryModel::repairSelection() {
    if (m_viewMode != DetailMode::grid) return;
    const std::vector<PhotoItem> visible = visibleItems();
    const std::optional<QUuid> first =
        visible.empty() ? std::nullopt : std::optional<QUuid>(visible.front().id);
    const std::optional<int> position = m_selection ? indexOf(*m_selection) : std::nullopt;
    if (!position) return setSelection(first);
    if (positionIn(visible, *m_selection)) return;

    const PhotoItem& selected = m_items[static_cast<std::size_t>(*position)];
    if (selected.groupID) {
        const auto sameGroup = std::find_if(visible.begin(), visible.end(), [&](const PhotoItem& p) {
            return p.groupID == selected.groupID;
        });
        if (sameGroup != visible.end()) return setSelection(sameGroup->id);
    }
    const auto later = std::find_if(visible.begin(), visible.end(),
                                    [&](const PhotoItem& p) { return byCaptureDateThenName(selected, p); });
    if (later != visible.end()) return setSelection(later->id);
    setSelection(visible.empty() ? std::nullopt : std::optional<QUuid>(visible.back().id));
}

void LibraryModel::prefetchNeighbours(const QUuid& id) {
    const std::vector<PhotoItem> visible = visibleItems();
    const auto position = positionIn(visible, id);
    if (!position) return;
    const std::size_t i = *position;
    std::vector<QUrl> urls;
    for (const std::size_t next : {i + 1, i + 2})
        if (next < visible.size()) urls.push_back(visible[next].url);
    if (i > 0) urls.push_back(visible[i - 1].url);
    if (m_previewPrefetcher)
        m_previewPrefetcher(urls);
    else
        ThumbnailCache::prefetch(urls);
}

void LibraryModel::setPreviewPrefetcher(PreviewPrefetcher prefetcher) {
    m_previewPrefetcher = std::move(prefetcher);
}
