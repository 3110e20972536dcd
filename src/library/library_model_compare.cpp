// Compare mode: the photos compared side by side, the choice among them and
// the resolution of their group.

#include <algorithm>

#include "library/library_model.h"

namespace {

bool isChosen(const PhotoItem& p) {
    return p.isPicked && !p.isRejected;
}

}  // namespace

void LibraryModel::startCompare() {
    if (!m_selection) return setCompareIDs({});
    const QUuid selected = *m_selection;
    if (std::find(m_compareIDs.begin(), m_compareIDs.end(), selected) != m_compareIDs.end()) return;

    std::vector<QUuid> ids;
    if (const PhotoGroup* selectedGroup = group(selected)) {
        // The group's photos in library order, then best score first (stable).
        std::vector<int> members = rows(*selectedGroup);
        std::stable_sort(members.begin(), members.end(), [&](int a, int b) {
            return m_table.at(a).combinedScore > m_table.at(b).combinedScore;
        });
        for (const int r : members) ids.push_back(m_table.at(r).id);
        return setCompareIDs(std::move(ids));
    }
    ids.push_back(selected);
    if (const auto position = visiblePosition(selected)) {
        const std::vector<int>& visible = visibleRows();
        const std::size_t next = static_cast<std::size_t>(*position) + 1;
        if (next < visible.size()) ids.push_back(m_table.at(visible[next]).id);
    }
    setCompareIDs(std::move(ids));
}

std::vector<int> LibraryModel::compareRows() const {
    std::vector<int> list;
    list.reserve(m_compareIDs.size());
    for (const QUuid& id : m_compareIDs)
        if (const auto r = m_table.row(id)) list.push_back(*r);
    return list;
}

std::optional<QUuid> LibraryModel::bestInCompare() const {
    const std::vector<int> list = compareRows();
    if (list.empty()) return std::nullopt;
    for (const int r : list)
        if (m_table.at(r).isKeyPhoto) return m_table.at(r).id;
    const PhotoItem* best = &m_table.at(list.front());
    for (const int r : list)
        if (m_table.at(r).combinedScore > best->combinedScore) best = &m_table.at(r);
    return best->id;
}

bool LibraryModel::compareHasChoice() const {
    const std::vector<int> list = compareRows();
    return std::any_of(list.begin(), list.end(), [&](int r) { return isChosen(m_table.at(r)); });
}

void LibraryModel::toggleCompareChoice(int at) {
    if (at < 0 || static_cast<std::size_t>(at) >= m_compareIDs.size()) return;
    const QUuid id = m_compareIDs[static_cast<std::size_t>(at)];
    toggleChosen(QSet<QUuid>{id});
    setSelection(id);
}

void LibraryModel::resolveCompare() {
    const std::vector<int> list = compareRows();
    if (list.empty()) return;
    QSet<QUuid> chosen;
    for (const int r : list)
        if (isChosen(m_table.at(r))) chosen.insert(m_table.at(r).id);
    if (chosen.isEmpty()) {
        if (const auto best = bestInCompare()) chosen.insert(*best);
    }

    // The group resolved is the group the compared photos form: every one of
    // them must belong to it. A photo in no group compared with its neighbour
    // (which may belong to some group) resolves no group, so nothing is
    // rejected on the neighbour group's behalf.
    const PhotoGroup* resolved = group(m_table.at(list.front()).id);
    if (resolved &&
        !std::all_of(list.begin(), list.end(), [&](int r) { return m_table.at(r).groupID == resolved->id; }))
        resolved = nullptr;

    QSet<QUuid> ids;
    for (const int r : list) ids.insert(m_table.at(r).id);
    const bool rejectOthers = resolved != nullptr;
    applyMarks(ids, [&chosen, rejectOthers](const QUuid& id, PhotoMarks& m) {
        if (chosen.contains(id)) {
            m.isPicked = true;
            m.isRejected = false;
        } else if (rejectOthers) {
            m.isRejected = true;
            m.isPicked = false;
        }
    });
    if (resolved) jumpGroup(+1);
}
