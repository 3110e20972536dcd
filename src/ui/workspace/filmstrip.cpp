/*
 * Shows the photos as a horizontal, non-wrapping QListView over a PhotoListModel. Its delegate
 * paints each row with FilmstripCell::paint, taking the image from ThumbnailSource under a Cell
 * ticket that names this view and the row. The library model's selection drives both the highlight
 * and the scroll position: a selection change repaints the viewport and animates the strip so the
 * chosen cell is centred. Mouse presses are consumed here rather than passed to QListView, so a
 * press sets the library's selection and the view's own selection machinery is never used.
 */
#include "ui/workspace/filmstrip.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include "library/library_model.h"
#include "ui/kit/photo_list_model.h"
#include "ui/kit/theme.h"
#include "ui/kit/thumbnail_source.h"
#include "ui/workspace/filmstrip_cell.h"

namespace {
constexpr int kGap = 6;       // between cells
constexpr int kPadding = 12;  // before the first and after the last
}  // namespace

// Nested in Filmstrip so it can read the strip's private services.
class Filmstrip::Delegate final : public QStyledItemDelegate {
  public:
    Delegate(Filmstrip& strip) : QStyledItemDelegate(&strip), m_strip(strip) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {kCellWidth, kCellHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // A row with no photo paints nothing.
        const PhotoItem* photo = m_strip.list().photo(index.row());
        if (!photo) return;
        // Until the thumbnail arrives the image may be null, and the cell is then drawn without a
        // picture.
        const QImage image = m_strip.m_services.thumbnailSource.imageFor(
            ThumbnailSource::Cell{&m_strip, index.row()}, photo->url);
        const bool selected = m_strip.m_services.model.selection() == photo->id;
        FilmstripCell::paint(*painter, QRectF(option.rect), image, FilmstripCell::Marks::of(*photo),
                             selected);
    }

  private:
    Filmstrip& m_strip;
};

Filmstrip::Filmstrip(const WorkspaceServices& services, QWidget* parent)
    : QListView(parent),
      m_services(services),
      m_list(new PhotoListModel(services.model, this)),
      m_scroll(new QPropertyAnimation(horizontalScrollBar(), "value", this)) {
    setFixedHeight(kHeight);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Spacing of 3 on each side of a cell gives 6 between neighbours. Viewport margins of 12 − 3 =
    // 9 then leave 12 before the first cell and after the last.
    setSpacing(kGap / 2);
    // (96 − 80 − 6) / 2 = 5. With the 3 of spacing on each side, 5 + 3 + 80 + 3 + 5 = 96, which
    // centres the cell vertically.
    const int vertical = (kHeight - kCellHeight - kGap) / 2;
    setViewportMargins(kPadding - kGap / 2, vertical, kPadding - kGap / 2, vertical);
    Theme::setSurface(this, Surface::panel);
    Theme::setSurface(viewport(), Surface::panel);
    setMouseTracking(false);
    setItemDelegate(new Delegate(*this));
    setModel(m_list);
    m_scroll->setDuration(150);
    m_scroll->setEasingCurve(QEasingCurve::OutQuad);

    connect(&services.thumbnailSource, &ThumbnailSource::thumbnailReady, this,
            [this](ThumbnailSource::Cell cell, const QUrl&) {
                // Only tickets issued for this view repaint here; the ticket's slot is the row.
                if (cell.view == this) viewport()->update(visualRect(m_list->index(int(cell.slot))));
            });
    connect(&services.model, &LibraryModel::selectionChanged, this, [this] {
        viewport()->update();
        scrollToSelection(true);
    });
}

Filmstrip::~Filmstrip() {
    // Drops this view's thumbnail tickets from the shared source.
    m_services.thumbnailSource.releaseView(this);
}

std::optional<int> Filmstrip::centredPosition(const QUuid& id) {
    const int row = m_list->rowOf(id);
    if (row < 0) return std::nullopt;
    // Forces any pending layout so that visualRect reflects the current rows, for example right
    // after the model changed.
    executeDelayedItemsLayout();
    const QRect cell = visualRect(m_list->index(row));
    const QScrollBar* bar = horizontalScrollBar();
    // Example: scroll value 200, cell centre at x 350 and viewport width 400 give 200 + 350 − 200
    // = 350. The result is clamped to the scroll range, so cells near the ends cannot be fully
    // centred.
    const int target = bar->value() + cell.center().x() - viewport()->width() / 2;
    return std::clamp(target, bar->minimum(), bar->maximum());
}

void Filmstrip::scrollToSelection(bool animated) {
    const auto selection = m_services.model.selection();
    if (!selection) return;
    const auto target = centredPosition(*selection);
    if (!target) return;
    // Stops any running animation so it cannot overwrite the new target.
    m_scroll->stop();
    // A hidden strip jumps straight to the target, since an animation would run unseen.
    if (!animated || !isVisible()) {
        horizontalScrollBar()->setValue(*target);
        return;
    }
    m_scroll->setStartValue(horizontalScrollBar()->value());
    m_scroll->setEndValue(*target);
    m_scroll->start();
}

void Filmstrip::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    // Lays the items out before centring so that cell positions exist on the first show.
    doItemsLayout();
    scrollToSelection(false);
}

void Filmstrip::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>&) {
    // An invalid range repaints the whole viewport.
    if (!topLeft.isValid() || !bottomRight.isValid()) return viewport()->update();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        viewport()->update(visualRect(m_list->index(row)));
}

void Filmstrip::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        if (const PhotoItem* photo = m_list->photo(index.row())) m_services.model.setSelection(photo->id);
    }
    // The event is accepted without calling QListView, so its selection, dragging and editing
    // never start.
    event->accept();
}

void Filmstrip::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void Filmstrip::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void Filmstrip::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void Filmstrip::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (const PhotoItem* photo = index.isValid() ? m_list->photo(index.row()) : nullptr)
        PhotoActionMenu::popup(*photo, m_services.actions(), event->globalPos(), this);
    event->accept();
}

void Filmstrip::wheelEvent(QWheelEvent* event) {
    // A vertical wheel scrolls the strip sideways.
    const QPoint delta = event->angleDelta();
    // A horizontal delta takes precedence over a vertical one. Subtracting the step means a wheel
    // turned up (positive) scrolls the strip to the left.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    // Stops a running centring animation so the wheel's position is not overwritten by it.
    m_scroll->stop();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    event->accept();
}
