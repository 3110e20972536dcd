/*
 * Keeps the rows vector and the id-to-row hash in step. reset, remove and sort move rows, so each
 * rebuilds the hash, while update leaves every position and id in place, so the hash stays valid.
 */
#include "library/photo_table.h"

#include <QSet>
#include <algorithm>

std::optional<int> PhotoTable::row(const QUuid& id) const {
    const auto it = m_index.constFind(id);
    if (it == m_index.cend()) return std::nullopt;
    return it.value();
}

void PhotoTable::reset(std::vector<PhotoItem> rows) {
    m_rows.clear();
    m_rows.reserve(rows.size());
    m_index.clear();
    m_index.reserve(static_cast<qsizetype>(rows.size()));
    for (PhotoItem& item : rows) {
        // On duplicates the first occurrence wins: ids A, B, A give two rows, with A at 0 and B at
        // 1.
        if (m_index.contains(item.id)) continue;
        m_index.insert(item.id, static_cast<int>(m_rows.size()));
        m_rows.push_back(std::move(item));
    }
}

void PhotoTable::update(int row, const std::function<void(PhotoItem&)>& change) {
    PhotoItem& item = m_rows[static_cast<std::size_t>(row)];
    const QUuid id = item.id;
    change(item);
    // The id is restored even if `change` altered it, so the index still points at this row.
    item.id = id;
}

bool PhotoTable::remove(const QSet<QUuid>& ids) {
    const auto end = std::remove_if(m_rows.begin(), m_rows.end(),
                                    [&](const PhotoItem& item) { return ids.contains(item.id); });
    // When nothing matched, there is no erase and no reindex.
    if (end == m_rows.end()) return false;
    m_rows.erase(end, m_rows.end());
    reindex();
    return true;
}

bool PhotoTable::sort(const std::function<bool(const PhotoItem&, const PhotoItem&)>& before) {
    // An already ordered table keeps its index and reports false, skipping the sort and the
    // rebuild.
    if (std::is_sorted(m_rows.begin(), m_rows.end(), before)) return false;
    std::stable_sort(m_rows.begin(), m_rows.end(), before);
    reindex();
    return true;
}

void PhotoTable::reindex() {
    m_index.clear();
    m_index.reserve(static_cast<qsizetype>(m_rows.size()));
    for (std::size_t i = 0; i < m_rows.size(); ++i) m_index.insert(m_rows[i].id, static_cast<int>(i));
}
