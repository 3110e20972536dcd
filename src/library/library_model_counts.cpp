// The counts beside the filters and the people queries of the sidebar.
//
// The counts are computed in one pass over the rows on the first read after
// the rows were replaced, then kept: the mark routine moves only the changed
// rows' contributions.

#include <algorithm>

#include "library/library_model.h"

LibraryModel::FilterCounts LibraryModel::filterCounts() const {
    if (!m_filterCounts) m_filterCounts = FilterCounts::of(m_table.rows());
    return *m_filterCounts;
}

qint64 LibraryModel::pickedCount() const {
    return filterCounts().picked;
}

void LibraryModel::selectPerson(const QUuid& personID) {
    setFilter(PhotoFilter::people);
    setSelectedPersonID(personID);
    auto shows = [&](const PhotoItem& p) {
        return std::find(p.personIDs.begin(), p.personIDs.end(), personID) != p.personIDs.end();
    };
    if (const PhotoItem* current = currentItem(); current && shows(*current)) return;
    const auto& rows = m_table.rows();
    const auto first = std::find_if(rows.begin(), rows.end(), shows);
    setSelection(first == rows.end() ? std::nullopt : std::optional<QUuid>(first->id));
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
