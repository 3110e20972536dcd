/*
 * Paints the placeholder once: a translucent gray fill, then a rounded frame, a dot and a closed
 * hill outline, all in one darker translucent ink. image() keeps the result in a function-local
 * static, so every call returns that same image.
 */
#include "ui/kit/placeholder_image.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

namespace PlaceholderImage {

namespace {

QImage make() {
    QImage image(320, 320, QImage::Format_ARGB32_Premultiplied);
    QColor fill(142, 142, 147);
    // The alpha is applied to the fill colour, which makes the whole square translucent.
    fill.setAlphaF(0.35f);
    image.fill(fill);

    // A small picture symbol centred in (136, 140, 48 × 40): frame, sun, hills.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(99, 99, 102, 200);
    painter.setPen(QPen(ink, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(137.5, 141.5, 45, 37), 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(170, 153), 4, 4);
    QPainterPath hills;
    hills.moveTo(141, 175);
    hills.lineTo(155, 158);
    hills.lineTo(164, 168);
    hills.lineTo(169, 163);
    hills.lineTo(179, 175);
    hills.closeSubpath();
    painter.drawPath(hills);
    painter.end();
    return image;
}

}  // namespace

QImage image() {
    // Built on the first call; C++ runs a local static's initialisation once, even with concurrent
    // callers.
    static const QImage shared = make();
    return shared;
}

}  // namespace PlaceholderImage
