/*
 * Draws the culling progress bar from two shares. segments() clamps them, and the static paint()
 * fills the capsule track and the two segments; paintEvent() and views that draw the bar
 * themselves both use paint(). setShares() repaints only when a share actually changes.
 */
#include "ui/kit/progress_track.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/shapes.h"

ProgressTrack::ProgressTrack(double picked, double rejected, qreal height, QWidget* parent)
    : QWidget(parent), m_picked(picked), m_rejected(rejected), m_height(height) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(height)));
}

void ProgressTrack::setShares(double picked, double rejected) {
    if (picked == m_picked && rejected == m_rejected) return;
    m_picked = picked;
    m_rejected = rejected;
    update();
}

QSize ProgressTrack::sizeHint() const {
    return {120, static_cast<int>(std::ceil(m_height))};
}

ProgressTrack::Segments ProgressTrack::segments(double pickedShare, double rejectedShare) {
    // NaN counts as nothing, like any share that is not above 0.
    const double p = pickedShare > 0 ? std::min(pickedShare, 1.0) : 0.0;
    // The rejected share is limited to what the picked one leaves: picked 0.7 and rejected 0.5
    // give 0.7 and 0.3, so together they never pass the track's end.
    const double r = rejectedShare > 0 ? std::min(rejectedShare, 1.0 - p) : 0.0;
    return {p, r};
}

void ProgressTrack::paint(QPainter& painter, const QRectF& rect, double picked, double rejected) {
    const Segments parts = segments(picked, rejected);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath capsule = Shapes::capsule(rect);
    // Clipping to the capsule also rounds the ends of the square-cut segment rectangles filled
    // below.
    painter.setClipPath(capsule);
    painter.fillPath(capsule, Color::white(0.08));
    const qreal pickedWidth = parts.picked * rect.width();
    painter.fillRect(QRectF(rect.left(), rect.top(), pickedWidth, rect.height()), Color::brandGold());
    painter.fillRect(
        QRectF(rect.left() + pickedWidth, rect.top(), parts.rejected * rect.width(), rect.height()),
        Color::bad());
    painter.restore();
}

void ProgressTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_picked, m_rejected);
}
