/*
 * Paints a grid of photo cells over PhotoListModel itself, placing every cell with a GridGeometry
 * rebuilt from the current width. Selection lives in LibraryModel: clicks set it, and the view
 * repaints and scrolls to it. Each paint draws the exposed cells, then works around the viewport:
 * it releases thumbnails beyond two screens, requests one screen ahead at nearby priority and
 * composes at most two squares ahead. Composed squares are cached by row in m_squares and cleared
 * whenever the layout or rows change. A timer repaints the spinner dots of analysing cells until
 * none is visible.
 */
#include "ui/culling/photo_grid.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "library/file_url.h"
#include "library/library_model.h"
#include "ui/culling/grid_cell_painter.h"
#include "ui/culling/photo_grid_accessible.h"
#include "ui/kit/color.h"
#include "ui/kit/color_label_dot.h"
#include "ui/kit/photo_list_model.h"
#include "ui/kit/placeholder_image.h"
#include "ui/kit/spinner.h"
#include "ui/kit/theme.h"

namespace {

// Length of the animated scroll in revealPhoto.
constexpr int kScrollMilliseconds = 150;
// Cells this many screens beyond the viewport keep their thumbnails; one
// screen ahead is asked for before it scrolls in.
constexpr int kKeptScreens = 2;
constexpr int kAheadScreens = 1;
// Squares composed ahead of the viewport per paint: a row entering the view is
// then drawn from squares made over the frames before, not all in one frame.
constexpr int kComposedAheadPerPaint = 2;

// The grid's accessibility factory is in place before the view exists: the
// view announces its model while it is being built, and an interface asked
// for then is the one assistive technologies keep.
QWidget* withGridInterfaces(QWidget* parent) {
    // Called from the base-class initializer, so it runs before QAbstractItemView's constructor.
    PhotoGridAccessible::install();
    return parent;
}

}  // namespace

// m_scroll animates the scroll bar's value property. m_shownSelection starts at the model's
// selection, so the first change can repaint the cell it leaves.
PhotoGrid::PhotoGrid(LibraryModel& model, ThumbnailSource& thumbnailSource, QWidget* parent)
    : QAbstractItemView(withGridInterfaces(parent)),
      m_model(model),
      m_thumbnailSource(thumbnailSource),
      m_list(new PhotoListModel(model, this)),
      m_thumbSize(GridGeometry::kThumbSizeDefault),
      m_shownSelection(model.selection()),
      m_scroll(new QPropertyAnimation(verticalScrollBar(), "value", this)) {
    setModel(m_list);
    // Selection comes from LibraryModel, so the base class keeps none of its own.
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(ScrollPerPixel);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // paintEvent fills every exposed rect with the canvas colour, so no background needs painting
    // underneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_scroll->setDuration(kScrollMilliseconds);
    m_scroll->setEasingCurve(QEasingCurve::InOutQuad);

    connect(&m_model, &LibraryModel::selectionChanged, this, &PhotoGrid::onSelectionChanged);
    connect(&m_model, &LibraryModel::groupsChanged, viewport(), qOverload<>(&QWidget::update));
    // Stacking bursts changes the geometry, so everything is laid out again.
    connect(&m_model, &LibraryModel::gridStacksBurstsChanged, this, &PhotoGrid::doItemsLayout);
    connect(&m_thumbnailSource, &ThumbnailSource::thumbnailReady, this, &PhotoGrid::onThumbnailReady);
    // Insertions go through the rowsInserted override instead.
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, &PhotoGrid::doItemsLayout);
    connect(m_list, &QAbstractItemModel::rowsMoved, this, &PhotoGrid::doItemsLayout);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PhotoGrid::onShownRowsMaybeChanged);
}

PhotoGrid::~PhotoGrid() {
    // Lets the thumbnail source drop every cell request this view made.
    m_thumbnailSource.releaseView(this);
}

void PhotoGrid::setThumbSize(double size) {
    // Sizes are normalised first, so a value that maps to the current size does not relayout.
    const double usable = GridGeometry::usableThumbSize(size);
    if (usable == m_thumbSize) return;
    m_thumbSize = usable;
    doItemsLayout();
}

int PhotoGrid::photoCount() const {
    return m_list->rowCount();
}

double PhotoGrid::captionHeight() const {
    // Rounded up to whole pixels.
    return std::ceil(QFontMetricsF(Theme::font(TextStyle::caption)).height());
}

GridGeometry PhotoGrid::geometryNow() const {
    // Built on each call from the current width, thumb size, caption height and stacking flag, so
    // it reflects the latest resize.
    return GridGeometry(viewport()->width(), m_thumbSize, captionHeight(), m_model.gridStacksBursts());
}

std::pair<int, int> PhotoGrid::rowsInView() const {
    const int top = verticalOffset();
    // A half-open range of the indices intersecting the viewport.
    return geometryNow().indicesBetween(top, top + viewport()->height(), photoCount());
}

int PhotoGrid::verticalOffset() const {
    return verticalScrollBar()->value();
}

QRect PhotoGrid::visualRect(const QModelIndex& index) const {
    // An invalid index or a row past the end has no rectangle.
    if (!index.isValid() || index.row() >= photoCount()) return {};
    // The stack's second card reaches 5 to the right of the square.
    const QRectF cell = geometryNow().cellRect(index.row()).adjusted(0, 0, GridGeometry::kStackLift, 0);
    // Moves from content to viewport coordinates; toAlignedRect rounds outward.
    return cell.translated(0, -verticalOffset()).toAlignedRect();
}

QModelIndex PhotoGrid::indexAt(const QPoint& point) const {
    // Adds the scroll offset to convert the point to content coordinates. A negative row means no
    // cell.
    const int row = geometryNow().indexAt(QPointF(point.x(), point.y() + verticalOffset()), photoCount());
    return row < 0 ? QModelIndex() : m_list->index(row);
}

void PhotoGrid::scrollTo(const QModelIndex& index, ScrollHint) {
    if (!index.isValid()) return;
    const QRectF cell = geometryNow().cellRect(index.row());
    const int top = verticalOffset();
    const int height = viewport()->height();
    // Scrolls only as far as needed and ignores the hint. With top 1000, height 600 and a cell
    // bottom at 1750, the target is 1150, which puts the cell's bottom at the viewport's bottom.
    int target = top;
    if (cell.top() < top)
        target = static_cast<int>(std::floor(cell.top()));
    else if (cell.bottom() > top + height)
        target = static_cast<int>(std::ceil(cell.bottom())) - height;
    verticalScrollBar()->setValue(target);
}

void PhotoGrid::revealPhoto(const QUuid& id, bool animated) {
    const int row = m_list->rowOf(id);
    if (row < 0) return;
    // Stops a running animation so `from` is the position actually shown.
    m_scroll->stop();
    const int from = verticalOffset();
    // Scrolls at once to learn the target, then, if animating, jumps back and animates from `from`
    // to `to`.
    scrollTo(m_list->index(row));
    const int to = verticalOffset();
    if (!animated || to == from || !isVisible()) return;
    verticalScrollBar()->setValue(from);
    m_scroll->setStartValue(from);
    m_scroll->setEndValue(to);
    m_scroll->start();
}

// Returning an invalid index makes the base class's key handling move nothing.
QModelIndex PhotoGrid::moveCursor(CursorAction, Qt::KeyboardModifiers) {
    return {};  // stepping is the keyboard layer's, through the library model
}

void PhotoGrid::updateGeometries() {
    const GridGeometry g = geometryNow();
    // Content height is rounded up, and the range floor is 0, so a grid shorter than the viewport
    // cannot scroll. The single step is a quarter cell, at least 20: a 200 px cell steps 50.
    const int content = static_cast<int>(std::ceil(g.contentHeight(photoCount())));
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, content - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(std::max(20, static_cast<int>(g.cellHeight() / 4)));
    QAbstractItemView::updateGeometries();
    // Resetting forces the next call to announce the cells in view.
    m_announcedRows.reset();  // the list or the layout changed: the cells in view are others
    onShownRowsMaybeChanged();
}

void PhotoGrid::doItemsLayout() {
    // Square sizes and row contents may differ after a relayout.
    m_squares.clear();
    updateGeometries();
    viewport()->update();
}

void PhotoGrid::reset() {
    // releaseView has already dropped every request, so the live range is emptied and
    // releaseFarCells does not release rows of the old list.
    QAbstractItemView::reset();
    m_thumbnailSource.releaseView(this);
    m_squares.clear();
    m_liveFirst = m_liveLast = 0;
    updateGeometries();
    viewport()->update();
}

void PhotoGrid::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    m_squares.clear();  // rows after `start` show other photos now
    updateGeometries();
    viewport()->update();
}

void PhotoGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>&) {
    const GridGeometry g = geometryNow();
    const auto [first, last] =
        g.indicesBetween(verticalOffset(), verticalOffset() + viewport()->height(), photoCount());
    // Only changed rows inside the viewport are repainted; `last` is exclusive. With rows 20..39
    // in view and 35..50 changed, rows 35 to 39 repaint. Accessible names are refreshed for the
    // whole changed range.
    const int from = std::max(first, topLeft.row());
    const int to = std::min(last - 1, bottomRight.row());
    for (int row = from; row <= to; ++row) viewport()->update(visualRect(m_list->index(row)));
    PhotoGridAccessible::notifyNamesChanged(this, topLeft.row(), bottomRight.row());
}

void PhotoGrid::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    // The square side depends on the width, so composed squares are stale.
    m_squares.clear();
    updateGeometries();
}

QPixmap PhotoGrid::squareOf(int row, const PhotoItem& item, qreal side, ThumbnailSource::Priority priority) {
    // imageFor also registers this cell as wanting the thumbnail.
    const QImage image = m_thumbnailSource.imageFor(ThumbnailSource::Cell{this, row}, item.url, priority);
    const qreal ratio = viewport()->devicePixelRatioF();
    // The side in device pixels: 160 at ratio 2 gives 320.
    const int pixels = static_cast<int>(std::round(side * ratio));
    const auto it = m_squares.constFind(row);
    // A cached square is reused only for the same image, pixel size and rejected state; any
    // difference recomposes it.
    if (it != m_squares.constEnd() && it->imageKey == image.cacheKey() && it->pixels == pixels &&
        it->rejected == item.isRejected)
        return it->pixmap;
    // A null image or a zero size gives a null pixmap and caches nothing.
    if (image.isNull() || pixels <= 0) return {};
    QPixmap square = GridCellPainter::composeSquare(image, side, ratio, item.isRejected);
    m_squares.insert(row, Square{image.cacheKey(), pixels, item.isRejected, square});
    return square;
}

GridCellLook PhotoGrid::lookOf(int row, const PhotoItem& item, const QRectF& square) {
    GridCellLook look;
    look.item = &item;
    look.isSelected = m_model.selection() == item.id;
    // The caption takes the stack into account, so the stack is set before it.
    if (m_model.gridStacksBursts()) look.stack = GridCellPresenter::stackOf(m_model.group(item.id));
    look.caption = GridCellPresenter::caption(FileUrl::lastPathComponent(item.url), look.stack);
    look.issueDot = GridCellPresenter::issueDot(item);
    look.square = squareOf(row, item, square.width(), ThumbnailSource::Priority::visible);
    look.spinnerPhase = Spinner::phaseNow();
    return look;
}

void PhotoGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Color::canvas());
    const GridGeometry g = geometryNow();
    const int count = photoCount();
    const int top = verticalOffset();
    const auto [first, last] =
        g.indicesBetween(event->rect().top() + top, event->rect().bottom() + 1 + top, count);
    bool spinning = false;
    for (int row = first; row < last; ++row) {
        const PhotoItem* item = m_list->photo(row);
        if (!item) continue;
        const QRectF square = g.squareRect(row).translated(0, -top);
        const GridCellLook look = lookOf(row, *item, square);
        spinning = spinning || look.issueDot == GridCellPresenter::IssueDot::spinner;
        GridCellPainter::paint(painter, square, g.captionRect(row).translated(0, -top), look);
    }
    // The timer starts only when a spinner was painted and none is running.
    if (spinning && m_spinnerTimer == 0) m_spinnerTimer = startTimer(Spinner::kFrameInterval);

    // Stats cover the whole viewport, not just the exposed rect. A cell counts as waiting if it
    // has no square yet or only a placeholder square.
    const auto [shownFirst, shownLast] = g.indicesBetween(top, top + viewport()->height(), count);
    m_lastPaint = PaintStats{shownLast - shownFirst, 0};
    const qint64 placeholder = PlaceholderImage::image().cacheKey();
    for (int row = shownFirst; row < shownLast; ++row) {
        const auto it = m_squares.constFind(row);
        if (it == m_squares.constEnd() || it->imageKey == placeholder) ++m_lastPaint.waiting;
    }
    // Order: release far cells, request nearby ones, then compose ahead.
    releaseFarCells(shownFirst, shownLast);
    requestNearby(shownFirst, shownLast);
    composeAhead(shownFirst, shownLast, g);
}

void PhotoGrid::composeAhead(int first, int last, const GridGeometry& g) {
    const int count = photoCount();
    // Two rows of cells on each side: with 5 columns, up to 10 cells after the view and 10 before.
    const int rows = 2 * std::max(1, g.columns());
    const qreal side = g.squareRect(0).width();
    const int pixels = static_cast<int>(std::round(side * viewport()->devicePixelRatioF()));
    const qint64 placeholder = PlaceholderImage::image().cacheKey();
    int made = 0;
    const auto compose = [&](int row) {
        const PhotoItem* item = m_list->photo(row);
        // Once two squares are made, the remaining rows return before requesting anything.
        if (!item || made >= kComposedAheadPerPaint) return;
        const QImage image = m_thumbnailSource.imageFor(ThumbnailSource::Cell{this, row}, item->url,
                                                        ThumbnailSource::Priority::nearby);
        // Placeholder or missing images are never composed ahead.
        if (image.isNull() || image.cacheKey() == placeholder) return;
        const auto it = m_squares.constFind(row);
        if (it != m_squares.constEnd() && it->imageKey == image.cacheKey() && it->pixels == pixels &&
            it->rejected == item->isRejected)
            return;
        squareOf(row, *item, side, ThumbnailSource::Priority::nearby);
        ++made;
    };
    // Rows below the view are tried first, then rows above, nearest first.
    for (int row = last; row < std::min(count, last + rows); ++row) compose(row);
    for (int row = first - 1; row >= std::max(0, first - rows); --row) compose(row);
}

void PhotoGrid::requestNearby(int first, int last) {
    // A screen is the number of visible cells, at least 1. One screen below and one above are
    // requested at nearby priority.
    const int screen = std::max(1, last - first);
    const int count = photoCount();
    const auto ask = [&](int row) {
        if (const PhotoItem* item = m_list->photo(row))
            m_thumbnailSource.imageFor(ThumbnailSource::Cell{this, row}, item->url,
                                       ThumbnailSource::Priority::nearby);
    };
    for (int row = last; row < std::min(count, last + kAheadScreens * screen); ++row) ask(row);
    for (int row = std::max(0, first - kAheadScreens * screen); row < first; ++row) ask(row);
}

void PhotoGrid::releaseFarCells(int first, int last) {
    const int screen = std::max(1, last - first);
    // Keeps two screens on each side: with cells 100..119 visible, the screen is 20 and rows
    // 60..159 are kept. keepLast may run past the row count.
    const int keepFirst = std::max(0, first - kKeptScreens * screen);
    const int keepLast = last + kKeptScreens * screen;
    // Only rows in the previous live window that fall outside the new one are released, along with
    // their squares.
    for (int row = m_liveFirst; row < m_liveLast; ++row) {
        if (row >= keepFirst && row < keepLast) continue;
        m_thumbnailSource.releaseCell(ThumbnailSource::Cell{this, row});
        m_squares.remove(row);
    }
    m_liveFirst = keepFirst;
    m_liveLast = keepLast;
}

void PhotoGrid::timerEvent(QTimerEvent* event) {
    // Other timers go to the base class.
    if (event->timerId() != m_spinnerTimer) {
        QAbstractItemView::timerEvent(event);
        return;
    }
    // Repaint the visible cells still analysing; stop when none is.
    const GridGeometry g = geometryNow();
    const int top = verticalOffset();
    const auto [first, last] = g.indicesBetween(top, top + viewport()->height(), photoCount());
    bool any = false;
    for (int row = first; row < last; ++row) {
        const PhotoItem* item = m_list->photo(row);
        // Only cells still analysing need their dot redrawn.
        if (!item || !item->isAnalyzing) continue;
        any = true;
        GridCellLook look;
        look.item = item;
        look.issueDot = GridCellPresenter::IssueDot::spinner;
        if (m_model.gridStacksBursts()) look.stack = GridCellPresenter::stackOf(m_model.group(item->id));
        // Only the dot's rect is repainted, not the whole cell.
        viewport()->update(
            GridCellPainter::issueDotRect(g.squareRect(row).translated(0, -top), look).toAlignedRect());
    }
    if (!any) {
        // paintEvent restarts the timer when a spinner is painted again.
        killTimer(m_spinnerTimer);
        m_spinnerTimer = 0;
    }
}

void PhotoGrid::onSelectionChanged() {
    const std::optional<QUuid> previous = m_shownSelection;
    m_shownSelection = m_model.selection();
    // Both the cell left and the cell newly selected are repainted; missing ids or rows are
    // skipped.
    for (const std::optional<QUuid>& id : {previous, m_shownSelection}) {
        if (!id) continue;
        const int row = m_list->rowOf(*id);
        if (row >= 0) viewport()->update(visualRect(m_list->index(row)));
    }
    PhotoGridAccessible::notifySelectionChanged(this, previous, m_shownSelection);
    // The new selection is scrolled into view; a cleared selection leaves the scroll alone.
    if (m_shownSelection) revealPhoto(*m_shownSelection);
}

void PhotoGrid::onShownRowsMaybeChanged() {
    const std::pair<int, int> rows = rowsInView();
    // Announces only when the visible range actually differs from the last one announced.
    if (m_announcedRows == rows) return;
    m_announcedRows = rows;
    PhotoGridAccessible::notifyCellsChanged(this);
}

void PhotoGrid::onThumbnailReady(ThumbnailSource::Cell cell, const QUrl&) {
    // The source serves other views too. The slot is the row.
    if (cell.view != this) return;
    viewport()->update(visualRect(m_list->index(static_cast<int>(cell.slot))));
}

void PhotoGrid::mousePressEvent(QMouseEvent* event) {
    // Other buttons are accepted without changing the selection.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press outside every cell leaves the selection as it is.
    if (const PhotoItem* item = index.isValid() ? m_list->photo(index.row()) : nullptr)
        m_model.setSelection(item->id);
    event->accept();
}

void PhotoGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    const PhotoItem* item = index.isValid() ? m_list->photo(index.row()) : nullptr;
    if (!item) return;
    m_model.setSelection(item->id);
    // A double click selects the photo and opens it in the loupe.
    if (m_model.viewMode() != DetailMode::loupe) m_model.setViewMode(DetailMode::loupe);
    event->accept();
}

void PhotoGrid::mouseReleaseEvent(QMouseEvent* event) {
    // Accepted without calling the base class, so it starts no item-view behaviour.
    event->accept();
}

void PhotoGrid::mouseMoveEvent(QMouseEvent* event) {
    event->accept();  // no rubber band, no drag
}

void PhotoGrid::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    const PhotoItem* item = index.isValid() ? m_list->photo(index.row()) : nullptr;
    // The menu opens only over a photo and only when a callback is set.
    if (item && m_contextMenu) m_contextMenu(item->id, event->globalPos());
    event->accept();
}

bool PhotoGrid::viewportEvent(QEvent* event) {
    // Only tooltips are handled here; everything else goes to the base class.
    if (event->type() != QEvent::ToolTip) return QAbstractItemView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const PhotoItem* item = index.isValid() ? m_list->photo(index.row()) : nullptr;
    QString text;
    if (item) {
        const GridGeometry g = geometryNow();
        const QRectF square = g.squareRect(index.row()).translated(0, -verticalOffset());
        GridCellLook look;
        look.item = item;
        look.issueDot = GridCellPresenter::issueDot(*item);
        if (m_model.gridStacksBursts()) look.stack = GridCellPresenter::stackOf(m_model.group(item->id));
        // Only warn and bad dots get the verdict as their tip; otherwise the colour-label dot may
        // show its label name.
        const bool dotShown = look.issueDot == GridCellPresenter::IssueDot::warn ||
                              look.issueDot == GridCellPresenter::IssueDot::bad;
        if (dotShown && GridCellPainter::issueDotRect(square, look).contains(help->pos()))
            text = item->verdictText();
        else if (item->colorLabel && GridCellPainter::colorDotRect(square).contains(help->pos()))
            text = ColorLabelDot::toolTipText(*item->colorLabel);
    }
    // Without text any showing tip is hidden, so it disappears as the pointer leaves a dot.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport());
    // The tooltip event is always consumed here.
    return true;
}
