#pragma once

// The visible list of the library model as a list model for item views (the
// filmstrip, the grid), one row per photo, identified by photo id.
//
// It follows the library model by row: a change of photos the list shows
// becomes dataChanged for those rows only; a change of the visible list's
// membership becomes row removals and insertions, a change of its order a
// layout change (persistent indexes, so scroll position and selection
// survive); only a replaced table (another folder, a new run) resets it. It
// holds ids only, never images: delegates read the photo through photo() and
// draw thumbnails from ThumbnailSource.
//
// Threads: main thread. The library model must outlive it.

#include <QAbstractListModel>
#include <QHash>
#include <QUuid>
#include <vector>

class LibraryModel;
struct PhotoItem;

class PhotoListModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        PhotoIdRole = Qt::UserRole + 1,  // QUuid
        UrlRole,                         // QUrl
        TableRowRole,                    // int: the row in the library model
    };

    explicit PhotoListModel(LibraryModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Qt::DisplayRole and Qt::ToolTipRole: the file name (the last component of its path).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The photo shown at `row` (of this list), or nullptr; valid until the
    // library model's rows change.
    const PhotoItem* photo(int row) const;
    // The list row showing the photo, or -1.
    int rowOf(const QUuid& id) const;

  private:
    void reset();
    void followVisibleRows();
    void onRowsChanged(const QList<int>& tableRows);
    void reindex();

    LibraryModel& m_model;
    std::vector<QUuid> m_ids;
    QHash<QUuid, int> m_position;
};
