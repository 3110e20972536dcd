#pragma once

// The grid of the visible photos: square thumbnails in rows that follow the
// width (GridGeometry), over the photo list model. Only the cells near the
// viewport are ever drawn or asked for thumbnails; the thumbnails come from
// the ticketed thumbnail source, one cell per list row, so a row given
// another photo never shows the previous photo's image, and cells that
// scroll far away are released.
//
// A click selects the photo in the library model, a double click opens it in
// the loupe, and the grid scrolls, animated, just far enough to show a photo
// that something else selected. The grid has no selection of its own: the
// ring follows the library model's selection. Assistive technologies see the
// cells in view as a list (PhotoGridAccessible). Main thread.

#include <QAbstractItemView>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>

#include "ui/culling/grid_geometry.h"
#include "ui/kit/thumbnail_source.h"

class LibraryModel;
class PhotoListModel;
class QPropertyAnimation;
struct GridCellLook;
struct PhotoItem;

class PhotoGrid final : public QAbstractItemView {
    Q_OBJECT
  public:
    // Called for a secondary click on a photo, at a global position.
    using ContextMenu = std::function<void(const QUuid& photo, const QPoint& globalPos)>;

    PhotoGrid(LibraryModel& model, ThumbnailSource& thumbnailSource, QWidget* parent = nullptr);
    ~PhotoGrid() override;

    PhotoListModel& photoList() { return *m_list; }
    const PhotoListModel& photoList() const { return *m_list; }
    const LibraryModel& libraryModel() const { return m_model; }
    LibraryModel& libraryModel() { return m_model; }
    // The rows [first, last) whose cells meet the viewport.
    std::pair<int, int> rowsInView() const;

    // The minimum column width; kept within the slider's range.
    double thumbSize() const { return m_thumbSize; }
    void setThumbSize(double size);
    void setContextMenu(ContextMenu menu) { m_contextMenu = std::move(menu); }

    GridGeometry geometryNow() const;

    // The cells of the viewport at the last paint, and how many of them
    // still showed the placeholder instead of their own thumbnail.
    struct PaintStats {
        int cells = 0;
        int waiting = 0;
    };
    PaintStats lastPaint() const { return m_lastPaint; }
    // Scrolls just far enough to show the photo's cell (animated), nothing
    // for a photo the grid does not show.
    void revealPhoto(const QUuid& id, bool animated = true);

    // QAbstractItemView
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    // A cell's composed square, kept while its thumbnail, size and rejection stay.
    struct Square {
        qint64 imageKey = 0;
        int pixels = 0;
        bool rejected = false;
        QPixmap pixmap;
    };

    GridCellLook lookOf(int row, const PhotoItem& item, const QRectF& square);
    QPixmap squareOf(int row, const PhotoItem& item, qreal side, ThumbnailSource::Priority priority);
    void requestNearby(int first, int last);
    // Composes a few squares of the rows just outside [first, last) whose thumbnails are in.
    void composeAhead(int first, int last, const GridGeometry& g);
    void releaseFarCells(int first, int last);
    void onSelectionChanged();
    // Tells assistive technologies when the rows in view are others than last told.
    void onShownRowsMaybeChanged();
    void onThumbnailReady(ThumbnailSource::Cell cell, const QUrl& url);
    double captionHeight() const;
    int photoCount() const;

    LibraryModel& m_model;
    ThumbnailSource& m_thumbnailSource;
    PhotoListModel* m_list;
    double m_thumbSize;
    ContextMenu m_contextMenu;
    std::optional<QUuid> m_shownSelection;
    QHash<int, Square> m_squares;  // by list row
    int m_liveFirst = 0;           // rows whose cells hold thumbnails
    int m_liveLast = 0;
    int m_spinnerTimer = 0;
    PaintStats m_lastPaint;
    std::optional<std::pair<int, int>> m_announcedRows;
    QPropertyAnimation* m_scroll;
};
