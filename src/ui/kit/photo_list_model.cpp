/*
 * Mirrors the library model's visible rows as an ordered vector of photo ids, plus a hash from id
 * to list position that is rebuilt after every change to the vector. The constructor subscribes to
 * three library signals. A table reset rebuilds the list wholesale. A change of visible rows is
 * applied as removals, then one reorder, then insertions. Changed table rows are mapped to list
 * positions and reported as dataChanged. Photos are looked up by id in the library model on each
 * request, so the list keeps no copy of a photo.
 */
#include "ui/kit/photo_list_model.h"

#include <QSet>
#include <algorithm>

#include "library/file_url.h"
#include "library/library_model.h"

PhotoListModel::PhotoListModel(LibraryModel& model, QObject* parent)
    : QAbstractListModel(parent), m_model(model) {
    connect(&m_model, &LibraryModel::rowsReset, this, &PhotoListModel::reset);
    connect(&m_model, &LibraryModel::visibleRowsChanged, this, &PhotoListModel::followVisibleRows);
    connect(&m_model, &LibraryModel::rowsChanged, this,
            [this](const QList<int>& rows, RowChanges) { onRowsChanged(rows); });
    // Initial fill, done before any signal arrives; reindex() must follow so that rowOf() works
    // from the start.
    for (const int r : m_model.visibleRows()) m_ids.push_back(m_model.at(r).id);
    reindex();
}

int PhotoListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

const PhotoItem* PhotoListModel::photo(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_ids.size()) return nullptr;
    // The id may have left the table before followVisibleRows() ran; the result is then null
    // rather than another photo.
    const auto r = m_model.row(m_ids[static_cast<std::size_t>(row)]);
    return r ? &m_model.at(*r) : nullptr;
}

int PhotoListModel::rowOf(const QUuid& id) const {
    return m_position.value(id, -1);
}

QVariant PhotoListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes of other models, invalid indexes and rows out of range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const PhotoItem* item = photo(index.row());
    if (!item) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return FileUrl::lastPathComponent(item->url);
        case PhotoIdRole:
            return item->id;
        case UrlRole:
            return item->url;
        case TableRowRole:
            // -1 once the photo is no longer in the table.
            return m_model.row(item->id).value_or(-1);
        default:
            return {};
    }
}

QHash<int, QByteArray> PhotoListModel::roleNames() const {
    // Starts from the base names so the standard roles stay addressable by name.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(PhotoIdRole, "photoId");
    names.insert(UrlRole, "url");
    names.insert(TableRowRole, "tableRow");
    return names;
}

void PhotoListModel::reindex() {
    m_position.clear();
    m_position.reserve(static_cast<qsizetype>(m_ids.size()));
    // Full rebuild; every mutation of m_ids is followed by a call to this.
    for (std::size_t i = 0; i < m_ids.size(); ++i) m_position.insert(m_ids[i], static_cast<int>(i));
}

void PhotoListModel::reset() {
    beginResetModel();
    m_ids.clear();
    for (const int r : m_model.visibleRows()) m_ids.push_back(m_model.at(r).id);
    reindex();
    endResetModel();
}

void PhotoListModel::onRowsChanged(const QList<int>& tableRows) {
    std::vector<int> shown;
    for (const int r : tableRows) {
        // Ignores table rows out of range.
        if (r < 0 || r >= m_model.rowCount()) continue;
        const int position = rowOf(m_model.at(r).id);
        // Ignores rows the list does not show.
        if (position >= 0) shown.push_back(position);
    }
    // Sorted so that neighbouring positions form runs.
    std::sort(shown.begin(), shown.end());
    // One dataChanged per run of adjacent rows.
    for (std::size_t i = 0; i < shown.size();) {
        std::size_t j = i;
        while (j + 1 < shown.size() && shown[j + 1] <= shown[j] + 1) ++j;
        Q_EMIT dataChanged(index(shown[i]), index(shown[j]));
        i = j + 1;
    }
}

void PhotoListModel::followVisibleRows() {
    std::vector<QUuid> next;
    next.reserve(m_model.visibleRows().size());
    for (const int r : m_model.visibleRows()) next.push_back(m_model.at(r).id);
    const QSet<QUuid> wanted(next.begin(), next.end());

    // 1. Photos that left the list, as runs from the end.
    for (int i = static_cast<int>(m_ids.size()) - 1; i >= 0;) {
        if (wanted.contains(m_ids[static_cast<std::size_t>(i)])) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && !wanted.contains(m_ids[static_cast<std::size_t>(i)])) --i;
        beginRemoveRows(QModelIndex(), i + 1, last);
        m_ids.erase(m_ids.begin() + (i + 1), m_ids.begin() + (last + 1));
        endRemoveRows();
    }
    // m_position now holds only the staying ids, which step 2 filters against.
    reindex();

    // 2. The photos that stay, in their new order, when it changed.
    std::vector<QUuid> staying;
    staying.reserve(m_ids.size());
    for (const QUuid& id : next)
        if (m_position.contains(id)) staying.push_back(id);
    if (staying != m_ids) {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QHash<QUuid, int> newPosition;
        for (std::size_t i = 0; i < staying.size(); ++i) newPosition.insert(staying[i], static_cast<int>(i));
        // Each persistent index is moved to the new row of its id; the old row is read from m_ids
        // before it is replaced.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before)
            after.append(this->index(newPosition.value(m_ids[static_cast<std::size_t>(index.row())])));
        // From here on, m_ids is a subsequence of `next` in the same order, which step 3 relies
        // on.
        m_ids = std::move(staying);
        reindex();
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // 3. Photos that joined the list, as runs at their places.
    std::size_t position = 0;
    for (std::size_t k = 0; k < next.size();) {
        if (position < m_ids.size() && next[k] == m_ids[position]) {
            ++position;
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < next.size() && (position >= m_ids.size() || next[end] != m_ids[position])) ++end;
        const int first = static_cast<int>(position);
        const int count = static_cast<int>(end - k);
        beginInsertRows(QModelIndex(), first, first + count - 1);
        m_ids.insert(m_ids.begin() + static_cast<std::ptrdiff_t>(position),
                     next.begin() + static_cast<std::ptrdiff_t>(k),
                     next.begin() + static_cast<std::ptrdiff_t>(end));
        endInsertRows();
        // Skips the inserted run, so `position` points again at the id that stopped it.
        position += end - k;
        k = end;
    }
    reindex();
}
