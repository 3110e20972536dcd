/*
 * Draws one thumbnail cell, either statically for item delegates or through paintEvent for the
 * widget, so both kinds of cell look the same. The widget keeps its photo's id, Marks, selection
 * and image, and repaints only when one of these changes. A left press or a context-menu request
 * becomes a signal carrying the id. paint draws in layers: the clipped background and image, then
 * the cross, pick bar and stars, then the border outside the clip.
 */
#include "ui/workspace/filmstrip_cell.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include "library/file_url.h"
#include "ui/kit/color.h"
#include "ui/kit/icons.h"
#include "ui/kit/image_placement.h"
#include "ui/kit/rating_stars.h"
#include "ui/kit/shapes.h"

FilmstripCell::Marks FilmstripCell::Marks::of(const PhotoItem& item) {
    return {item.isPicked, item.isRejected, static_cast<int>(item.rating)};
}

FilmstripCell::FilmstripCell(const PhotoItem& item, bool isSelected, int width, int height, QWidget* parent)
    : QWidget(parent), m_selected(isSelected), m_size(width, height) {
    setFixedSize(m_size);
    setItem(item);
}

void FilmstripCell::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    update();
}

void FilmstripCell::setItem(const PhotoItem& item) {
    const Marks marks = Marks::of(item);
    const QString name = FileUrl::lastPathComponent(item.url);
    // The tooltip doubles as the stored file name for this change test. A call that changes
    // nothing causes no repaint.
    if (item.id == m_id && marks == m_marks && name == toolTip()) return;
    m_id = item.id;
    m_marks = marks;
    setToolTip(name);
    update();
}

void FilmstripCell::setImage(const QImage& image) {
    m_image = image;
    update();
}

void FilmstripCell::paint(QPainter& painter, const QRectF& rect, const QImage& image, const Marks& marks,
                          bool isSelected) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath frame = Shapes::continuousRect(rect, kRadius);

    // The inner save/restore limits the clip to the frame. The border is drawn after the restore,
    // so its stroke is not clipped.
    painter.save();
    painter.setClipPath(frame);
    painter.fillPath(frame, Color::panelRaised());
    if (!image.isNull() && image.width() > 0 && image.height() > 0) {
        // The photo covers the cell, undistorted; the overflow is clipped.
        const QRectF target = ImagePlacement::placed(image.size(), rect, ImagePlacement::Mode::fill);
        // A rejected photo draws at 30% opacity. Opacity is reset afterwards so the marks draw at
        // full strength.
        painter.setOpacity(marks.isRejected ? 0.3 : 1.0);
        painter.drawImage(target, image);
        painter.setOpacity(1.0);
    }
    if (marks.isRejected) {
        const qreal side = Icons::sideForTextSize(15);
        Icons::paint(painter, QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                     QStringLiteral("xmark"), Color::white(0.8));
    }
    if (marks.isPicked)
        painter.fillRect(QRectF(rect.left() + 5, rect.top(), rect.width() - 10, 2), Color::brandGold());
    // Stars at size 6 are drawn only for a rating of 1 or more, centred horizontally and placed 3
    // pixels above the bottom.
    if (marks.rating >= 1) {
        const QSizeF stars = RatingStars::sizeFor(6);
        RatingStars::paint(painter,
                           QPointF(rect.center().x() - stars.width() / 2, rect.bottom() - 3 - stars.height()),
                           marks.rating, 6);
    }
    painter.restore();

    const qreal line = isSelected ? 2 : 1;
    QPen pen(isSelected ? Color::brandGold() : Color::hairline(), line);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Insetting by the stroke and shrinking the radius by half the line keeps the border inside
    // `rect`. The border is 2 pixels gold when selected, else a 1-pixel hairline.
    painter.drawPath(Shapes::continuousRect(Shapes::insetForStroke(rect, line), kRadius - line / 2));
    painter.restore();
}

void FilmstripCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_image, m_marks, m_selected);
}

void FilmstripCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Q_EMIT clicked(m_id);
        event->accept();
        return;
    }
    // Other buttons fall through to QWidget.
    QWidget::mousePressEvent(event);
}

void FilmstripCell::contextMenuEvent(QContextMenuEvent* event) {
    Q_EMIT contextMenuRequested(m_id, event->globalPos());
    event->accept();
}
