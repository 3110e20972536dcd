// The counts beside the filters and the people queries of the sidebar.
//
// The counts are computed in one pass over the rows on the first read after
// the rows were replaced, then kept: the mark routine moves only the changed
// rows' contributions.

#include <algorithm>

#include "library/library_model.h"

LibraryModel::FilterCounts LibraryModel::filterCounts() const {
    if (!m_filterCounts) m_filterCounts = FilterCounts::of(m_items);
    return *m_filterCounts;
}

qint64 LibraryModel::pickedCount() const {
    return filterCounts().picked;
}

qint64 LibraryModel::aiPickedCount() const {
    return filterCounts().aiPicked;
}

void LibraryModel::selectPerson(const QUuid& personID) {
    setFilter(PhotoFilter::people);
    setSelectedPersonID(personID);
    auto shows = [&](const PhotoItem& p) {
        return std::find(p.personIDs.begin(), p.personIDs.end(), personID) != p.personIDs.end();
    };
    if (m_selection) {
        if (const auto position = indexOf(*m_selection);
            position && shows(m_items[static_cast<std::size_t>(*position)]))
            return;
    }
    const auto first = std::find_if(m_items.begin(), m_items.end(), shows);
    setSelection(first == m_items.end() ? std::nullopt : std::optional<QUuid>(first->id));
}

std::optional<QImage> LibraryModel::avatar(const QUuid& personID) const {
    const auto it = m_personAvatars.constFind(personID);
    if (it == m_personAvatars.cend()) return std::nullopt;
    return it.value();
}

std::vector<PersonCluster> LibraryModel::people(const PhotoItem& in) const {
    std::vector<PersonCluster> found;
    for (const PersonCluster& cluster : m_people)
        if (std::find(in.personIDs.begin(), in.personIDs.end(), cluster.id) != in.personIDs.end())
            found.push_back(cluster);
    return found;
}

std::optional<PersonCluster> LibraryModel::person(const QUuid& forFace) const {
    for (const PersonCluster& cluster : m_people)
        if (std::find(cluster.faceIDs.begin(), cluster.faceIDs.end(), forFace) != cluster.faceIDs.end())
            return cluster;
    return std::nullopt;
}
