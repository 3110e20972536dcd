/*
 * Draws the round avatar through a static paint that both the widget's paintEvent and other
 * callers use. The widget itself only stores the optional image and a fixed size.
 */
#include "ui/kit/person_face.h"
#include "ui/kit/image_placement.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/icons.h"

PersonFace::PersonFace(const std::optional<QImage>& image, qreal size, QWidget* parent)
    : QWidget(parent), m_image(image), m_size(size) {
    // Rounds up so a fractional size is not cut off.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
}

void PersonFace::setImage(const std::optional<QImage>& image) {
    m_image = image;
    update();
}

QSize PersonFace::sizeHint() const {
    return size();
}

QRectF PersonFace::placeholderRect(qreal size) {
    // For example, size 40 gives an inset of 7.2 and a 25.6 × 25.6 symbol rect.
    const qreal inset = size * 0.18;
    return QRectF(inset, inset, size - 2 * inset, size - 2 * inset);
}

void PersonFace::paint(QPainter& painter, const QRectF& square, const std::optional<QImage>& image) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(square);
    painter.fillPath(circle, Color::withOpacity(Color::textSecondary(), 0.15));
    // The inner save lets the circular clip be dropped again before the ring is drawn, so the ring
    // itself is not clipped.
    painter.save();
    painter.setClipPath(circle);
    // An image that is present but null falls back to the placeholder, the same as no image.
    if (image && !image->isNull()) {
        // Fill: the shorter side spans the square, the rest is cut.
        painter.drawImage(ImagePlacement::placed(image->size(), square, ImagePlacement::Mode::fill), *image);
    } else {
        Icons::paint(painter, placeholderRect(square.width()).translated(square.topLeft()),
                     QStringLiteral("person.crop.circle.fill"), Color::brandGold());
    }
    painter.restore();
    painter.setPen(QPen(Color::white(0.35), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width so the 1 px ring lies wholly inside the square.
    painter.drawEllipse(square.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

void PersonFace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_image);
}
