#pragma once

// The rows of the opened folder and the index from photo id to row: the one
// writer of rows. A row's position is its index in library order; ids are
// unique. Reads never copy a row.
//
// Thread: owned by LibraryModel, main thread only.

#include <QHash>
#include <QSet>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/photo_item.h"

class PhotoTable {
  public:
    int size() const { return static_cast<int>(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    // 0 <= row < size().
    const PhotoItem& at(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // The row of a photo id, or nothing; constant time.
    std::optional<int> row(const QUuid& id) const;
    // Every row in library order (for one pass over all of them).
    const std::vector<PhotoItem>& rows() const { return m_rows; }

    // Replaces every row. Later rows with an id already seen are dropped.
    void reset(std::vector<PhotoItem> rows);
    // Changes one row in place; `change` must keep the row's id.
    void update(int row, const std::function<void(PhotoItem&)>& change);
    // Removes the rows whose ids are in `ids`, keeping the order of the
    // others. Returns whether any row went.
    bool remove(const QSet<QUuid>& ids);
    // Stable sort by `before`. Returns whether any row moved.
    bool sort(const std::function<bool(const PhotoItem&, const PhotoItem&)>& before);

  private:
    void reindex();

    std::vector<PhotoItem> m_rows;
    QHash<QUuid, int> m_index;
};
