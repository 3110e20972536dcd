#pragma once

// The strip of thumbnails under the loupe: the photos in the order the loupe
// steps through them, each a FilmstripCell of 62 × 80 with its marks, the
// selected one framed in gold and kept in the middle of the strip. A click
// selects a photo; a secondary click opens its context menu.
//
// A list view over its own PhotoListModel (ids only) with a delegate that
// draws cells from the ticketed ThumbnailSource, so only cells on screen load
// thumbnails and a late thumbnail never lands in a reused cell. It takes no
// keyboard focus: the keyboard layer steps the selection. Main thread.

#include <QListView>
#include <QUuid>

#include "ui/workspace/workspace_services.h"

class PhotoListModel;
class QPropertyAnimation;

class Filmstrip final : public QListView {
    Q_OBJECT
  public:
    explicit Filmstrip(const WorkspaceServices& services, QWidget* parent = nullptr);
    ~Filmstrip() override;

    PhotoListModel& list() const { return *m_list; }
    // The horizontal scroll position that puts the photo's cell in the middle,
    // or nothing when the photo is not in the strip.
    std::optional<int> centredPosition(const QUuid& id);

    static constexpr int kHeight = 96;
    static constexpr int kCellWidth = 62;
    static constexpr int kCellHeight = 80;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Cells of equal size in one row: a change of content repaints the changed
    // cells only and lays nothing out again.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

  private:
    class Delegate;
    void scrollToSelection(bool animated);

    WorkspaceServices m_services;
    PhotoListModel* m_list;
    QPropertyAnimation* m_scroll;
};
