#pragma once

// What assistive technologies see of the photo grid: a list whose children
// are the cells in the viewport, in list order, each named with the photo's
// file name and verdict line, carrying the selected state while the library
// model's selection is its photo, and selecting it when pressed. The grid paints its cells itself,
// so the toolkit knows none of them without this interface.
//
// A cell's interface follows its photo, not its row: it stays valid while
// the photo is in the grid's list, wherever the list puts it, and is dropped
// once the photo leaves the list. Interfaces are owned by the toolkit's
// accessibility cache; this one deletes its cells when it goes. Main thread.

#include <QAccessibleWidget>
#include <QHash>
#include <QUuid>
#include <optional>

class PhotoGrid;

class PhotoGridAccessible final : public QAccessibleWidget {
  public:
    explicit PhotoGridAccessible(PhotoGrid* grid);
    ~PhotoGridAccessible() override;

    // Installs the factory that gives every PhotoGrid this interface; once
    // per process, before the first grid is asked for.
    static void install();

    // Tells assistive technologies that the cells in view changed (scrolling,
    // a new layout, a changed list), dropping the cells of photos that left
    // the list. Nothing while no assistive technology listens.
    static void notifyCellsChanged(PhotoGrid* grid);
    // Tells them that the names of the cells of rows [first, last] may have
    // changed (marks, analysis).
    static void notifyNamesChanged(PhotoGrid* grid, int first, int last);
    // Tells them that the selection moved from one photo to another.
    static void notifySelectionChanged(PhotoGrid* grid, const std::optional<QUuid>& previous,
                                       const std::optional<QUuid>& current);

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

  private:
    PhotoGrid* grid() const;
    // The interface of the photo's cell, made on first use; null for a photo
    // outside the list.
    QAccessibleInterface* cellFor(const QUuid& photo) const;
    void dropCellsOutsideTheList();

    mutable QHash<QUuid, QAccessible::Id> m_cells;
};
