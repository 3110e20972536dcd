// Compare mode: the photos compared side by side, the choice among them and
// the resolution of their group.

#include <algorithm>

#include "library/library_model.h"

namespace {

std::vector<PhotoItem> byScore(std::vector<PhotoItem> list) {
    std::stable_sort(list.begin(), list.end(), [](const PhotoItem& a, const PhotoItem& b) {
        return a.combinedScore > b.combinedScore;
    });
    return list;
}

bool isChosen(const PhotoItem& p) {
    return p.isPicked && !p.isRejected;
}

}  // namespace

void LibraryModel::startCompare() {
    if (!m_selection) return setCompareIDs({});
    const QUuid selected = *m_selection;
    if (std::find(m_compareIDs.begin(), m_compareIDs.end(), selected) != m_compareIDs.end()) return;

    std::vector<QUuid> ids;
    if (const auto selectedGroup = group(selected)) {
        for (const PhotoItem& p : byScore(items(*selectedGroup))) ids.push_back(p.id);
        return setCompareIDs(std::move(ids));
    }
    const std::vector<PhotoItem> visible = visibleItems();
    const auto it =
        std::find_if(visible.begin(), visible.end(), [&](const PhotoItem& p) { return p.id == selected; });
    ids.push_back(selected);
    if (it != visible.end() && std::next(it) != visible.end()) ids.push_back(std::next(it)->id);
    setCompareIDs(std::move(ids));
}

std::vector<PhotoItem> LibraryModel::compareItems() const {
    std::vector<PhotoItem> list;
    list.reserve(m_compareIDs.size());
    for (const QUuid& id : m_compareIDs)
        if (const auto position = indexOf(id)) list.push_back(m_items[static_cast<std::size_t>(*position)]);
    return list;
}

QString LibraryModel::compareTitle() const {
    const auto current = currentItem();
    if (!current) return QStringLiteral("Comparar");
    const auto currentGroup = group(current->id);
    if (!current->groupID || !currentGroup) return QStringLiteral("Comparar com a próxima");
    const QString kind =
        currentGroup->kind == PhotoGroupKind::burst ? QStringLiteral("Rajada") : QStringLiteral("Duplicata");
    const auto compared = static_cast<qint64>(m_compareIDs.size());
    const auto size = static_cast<qint64>(currentGroup->photoIDs.size());
    if (compared < size)
        return kind + QStringLiteral(" · ") + QString::number(compared) + QStringLiteral(" melhores de ") +
               QString::number(size);
    return kind + QStringLiteral(" · ") + QString::number(size) + QStringLiteral(" fotos");
}

std::optional<QString> LibraryModel::compareCaption() const {
    if (!m_selection) return std::nullopt;
    const auto selectedGroup = group(*m_selection);
    if (!selectedGroup) return std::nullopt;
    const auto it = std::find_if(m_groups.begin(), m_groups.end(),
                                 [&](const PhotoGroup& g) { return g.id == selectedGroup->id; });
    if (it == m_groups.end()) return std::nullopt;
    return QStringLiteral("Grupo ") + QString::number(it - m_groups.begin() + 1) + QStringLiteral(" de ") +
           QString::number(static_cast<qint64>(m_groups.size()));
}

std::optional<QUuid> LibraryModel::bestInCompare() const {
    const std::vector<PhotoItem> list = compareItems();
    if (list.empty()) return std::nullopt;
    const auto key = std::find_if(list.begin(), list.end(), [](const PhotoItem& p) { return p.isKeyPhoto; });
    if (key != list.end()) return key->id;
    const PhotoItem* best = &list.front();
    for (const PhotoItem& p : list)
        if (p.combinedScore > best->combinedScore) best = &p;
    return best->id;
}

bool LibraryModel::compareHasChoice() const {
    const std::vector<PhotoItem> list = compareItems();
    return std::any_of(list.begin(), list.end(), isChosen);
}

void LibraryModel::toggleCompareChoice(int at) {
    if (at < 0 || static_cast<std::size_t>(at) >= m_compareIDs.size()) return;
    const QUuid id = m_compareIDs[static_cast<std::size_t>(at)];
    toggleChosen(QSet<QUuid>{id});
    setSelection(id);
}

void LibraryModel::resolveCompare() {
    const std::vector<PhotoItem> list = compareItems();
    if (list.empty()) return;
    QSet<QUuid> chosen;
    for (const PhotoItem& p : list)
        if (isChosen(p)) chosen.insert(p.id);
    if (chosen.isEmpty()) {
        if (const auto best = bestInCompare()) chosen.insert(*best);
    }

    // The group resolved is the group the compared photos form: every one of
    // them must belong to it. A photo in no group compared with its neighbour
    // (which may belong to some group) resolves no group, so nothing is
    // rejected on the neighbour group's behalf.
    std::optional<PhotoGroup> resolved = group(list.front().id);
    if (resolved &&
        !std::all_of(list.begin(), list.end(), [&](const PhotoItem& p) { return p.groupID == resolved->id; }))
        resolved.reset();

    QSet<QUuid> ids;
    for (const PhotoItem& p : list) ids.insert(p.id);
    const bool rejectOthers = resolved.has_value();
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
