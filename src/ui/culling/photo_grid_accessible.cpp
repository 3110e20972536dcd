/*
 * Gives the self-painted photo grid an accessibility tree. A factory hands every PhotoGrid a
 * PhotoGridAccessible, whose children are GridCellAccessible objects made on demand and keyed by
 * photo id, not by row. The list maps child indexes onto the rows in view, so index 0 is the first
 * row in view, and it caches one registered interface id per photo in m_cells. The grid calls the
 * static notify functions on scrolling, list changes, renames and selection moves. Each of them
 * does nothing while no assistive technology is active, and notifyCellsChanged also deletes cached
 * cells whose photo left the list.
 */
#include "ui/culling/photo_grid_accessible.h"

#include <QPointer>
#include <QWidget>

#include "analysis/photo_item.h"
#include "library/library_model.h"
#include "ui/culling/grid_cell_presenter.h"
#include "ui/culling/photo_grid.h"
#include "ui/kit/photo_list_model.h"

namespace {

// One cell of the grid, tied to its photo. Owned by the accessibility cache.
// Pressing it selects its photo, as a click does.
class GridCellAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    // The grid is held through a QPointer, so once the grid is destroyed m_grid reads null and
    // every query below answers as invalid instead of touching a dead widget.
    GridCellAccessible(PhotoGrid* grid, const QUuid& photo) : m_grid(grid), m_photo(photo) {}

    const QUuid& photo() const { return m_photo; }
    const PhotoGrid* grid() const { return m_grid; }

    // A cell is valid only while the grid lives and its photo still has a row. A photo removed
    // from the list keeps its interface, reading as invalid, until dropCellsOutsideTheList deletes
    // it.
    bool isValid() const override { return m_grid && row() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const QWidget* top = m_grid ? m_grid->window() : nullptr;
        return top ? top->windowHandle() : nullptr;
    }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const PhotoItem* item = this->item();
        // Only the name is given. Every other text comes back empty, as does every text of a cell
        // whose photo left the list.
        if (!item || t != QAccessible::Name) return {};
        return GridCellPresenter::accessibleLabel(*item);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const int row = this->row();
        if (row < 0) return {};
        // visualRect is in viewport coordinates and assistive technologies expect screen
        // coordinates, so the top-left corner is mapped to global and the size is kept.
        const QRect local = m_grid->visualRect(m_grid->photoList().index(row));
        return QRect(m_grid->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const int row = this->row();
        if (row < 0) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        // The selection lives in the library model, so the cell is selected exactly while that
        // selection equals its photo.
        s.selected = m_grid->libraryModel().selection() == m_photo;
        const auto [first, last] = m_grid->rowsInView();
        // Uses the same half-open range as the parent's children: with rows [12, 20) in view, row
        // 20 is offscreen.
        s.offscreen = row < first || row >= last;
        s.invisible = !m_grid->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // QAccessibleActionInterface
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        // Pressing does what a click does and selects the photo in the library model. A cell whose
        // photo left the list ignores the press.
        if (name == pressAction() && row() >= 0) m_grid->libraryModel().setSelection(m_photo);
    }

  private:
    // The row is looked up by photo on every call, so the cell follows its photo when the list
    // reorders or filters. -1 means the grid is gone or the photo is not in the list.
    int row() const { return m_grid ? m_grid->photoList().rowOf(m_photo) : -1; }
    const PhotoItem* item() const {
        const int row = this->row();
        return row < 0 ? nullptr : m_grid->photoList().photo(row);
    }

    QPointer<PhotoGrid> m_grid;
    QUuid m_photo;
};

// Only an object whose class name is PhotoGrid and that really casts to one gets the list
// interface. Every other object gets null from this factory.
QAccessibleInterface* makeGridInterface(const QString& className, QObject* object) {
    if (className != QLatin1String("PhotoGrid")) return nullptr;
    auto* grid = qobject_cast<PhotoGrid*>(object);
    return grid ? new PhotoGridAccessible(grid) : nullptr;
}

PhotoGridAccessible* interfaceOf(PhotoGrid* grid) {
    return dynamic_cast<PhotoGridAccessible*>(QAccessible::queryAccessibleInterface(grid));
}

}  // namespace

PhotoGridAccessible::PhotoGridAccessible(PhotoGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {}

// The cells are registered with the toolkit's cache, which owns them. Deleting them here by id
// removes every cell this list made along with it.
PhotoGridAccessible::~PhotoGridAccessible() {
    for (QAccessible::Id id : std::as_const(m_cells)) QAccessible::deleteAccessibleInterface(id);
}

void PhotoGridAccessible::install() {
    // A function-local static runs its initializer once per process, so repeated calls add the
    // factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(&makeGridInterface);
        return true;
    }();
    (void)installed;
}

PhotoGrid* PhotoGridAccessible::grid() const {
    return static_cast<PhotoGrid*>(widget());
}

int PhotoGridAccessible::childCount() const {
    const auto [first, last] = grid()->rowsInView();
    return last - first;
}

QAccessibleInterface* PhotoGridAccessible::child(int index) const {
    const auto [first, last] = grid()->rowsInView();
    // With rows [12, 20) in view there are 8 children and index 3 is row 15. A negative index, or
    // one at or past the view's end, gives null.
    if (index < 0 || first + index >= last) return nullptr;
    const PhotoItem* item = grid()->photoList().photo(first + index);
    return item ? cellFor(item->id) : nullptr;
}

int PhotoGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Accepts only cells of this same grid. The cell's current row is turned back into a view
    // index, so row 15 with rows [12, 20) in view is index 3, and a photo scrolled out of view
    // gives -1.
    const auto* cell = dynamic_cast<const GridCellAccessible*>(child);
    if (!cell || cell->grid() != grid()) return -1;
    const int row = grid()->photoList().rowOf(cell->photo());
    const auto [first, last] = grid()->rowsInView();
    return row >= first && row < last ? row - first : -1;
}

QAccessibleInterface* PhotoGridAccessible::childAt(int x, int y) const {
    PhotoGrid* view = grid();
    // The point arrives in screen coordinates and indexAt works in viewport coordinates, hence the
    // mapping.
    const QModelIndex index = view->indexAt(view->viewport()->mapFromGlobal(QPoint(x, y)));
    const PhotoItem* item = index.isValid() ? view->photoList().photo(index.row()) : nullptr;
    return item ? cellFor(item->id) : nullptr;
}

QAccessibleInterface* PhotoGridAccessible::cellFor(const QUuid& photo) const {
    // The list check comes first, so a cached id for a photo that left the list is never handed
    // out again.
    if (grid()->photoList().rowOf(photo) < 0) return nullptr;
    // QHash::value gives a zero id for a photo not yet cached, which falls through to making the
    // cell. Each photo gets at most one registered interface.
    if (const QAccessible::Id id = m_cells.value(photo)) return QAccessible::accessibleInterface(id);
    auto* cell = new GridCellAccessible(grid(), photo);
    m_cells.insert(photo, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

void PhotoGridAccessible::dropCellsOutsideTheList() {
    const PhotoListModel& list = grid()->photoList();
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (list.rowOf(it.key()) >= 0) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_cells.erase(it);
    }
}

void PhotoGridAccessible::notifyCellsChanged(PhotoGrid* grid) {
    if (!QAccessible::isActive()) return;
    PhotoGridAccessible* self = interfaceOf(grid);
    if (!self) return;
    // Stale cells are dropped before the reorder event, so clients that ask for the children again
    // after it see only photos still in the list.
    self->dropCellsOutsideTheList();
    QAccessibleEvent event(self, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void PhotoGridAccessible::notifyNamesChanged(PhotoGrid* grid, int first, int last) {
    if (!QAccessible::isActive()) return;
    PhotoGridAccessible* self = interfaceOf(grid);
    if (!self) return;
    // Walks every cell made so far, in view or not. The range is inclusive at both ends, and cells
    // of photos gone from the list have row -1, so they are skipped for any first of zero or more.
    for (auto it = self->m_cells.cbegin(); it != self->m_cells.cend(); ++it) {
        const int row = grid->photoList().rowOf(it.key());
        if (row < first || row > last) continue;
        QAccessibleEvent renamed(QAccessible::accessibleInterface(it.value()), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
}

void PhotoGridAccessible::notifySelectionChanged(PhotoGrid* grid, const std::optional<QUuid>& previous,
                                                 const std::optional<QUuid>& current) {
    if (!QAccessible::isActive()) return;
    PhotoGridAccessible* self = interfaceOf(grid);
    if (!self) return;
    QAccessible::State selected;
    selected.selected = true;
    // The state change carries the selected flag and is sent both for the photo that lost the
    // selection and for the one that gained it. A side that is empty or outside the list is
    // skipped.
    for (const std::optional<QUuid>& photo : {previous, current}) {
        QAccessibleInterface* cell = photo ? self->cellFor(*photo) : nullptr;
        if (!cell) continue;
        QAccessibleStateChangeEvent change(cell, selected);
        QAccessible::updateAccessibility(&change);
    }
    // A Selection event on the new cell also reports that the selection moved onto it. Nothing is
    // sent when the selection was cleared.
    if (QAccessibleInterface* cell = current ? self->cellFor(*current) : nullptr) {
        QAccessibleEvent moved(cell, QAccessible::Selection);
        QAccessible::updateAccessibility(&moved);
    }
}
