/*
 * Three geometry helpers for the loupe: fitting a photo into the area inside the margin, scaling a
 * face box from analysed-image pixels to the drawn size, and the zoom transform about the area's
 * centre.
 */
#include "ui/workspace/loupe_geometry.h"

#include <algorithm>
#include <cmath>

#include "ui/kit/image_placement.h"

namespace LoupeGeometry {

namespace {
bool positive(double v) {
    return std::isfinite(v) && v > 0;
}
}  // namespace

QRectF fittedRect(const QSizeF& image, const QSizeF& loupe) {
    const QPointF centre(loupe.width() / 2, loupe.height() / 2);
    const QSizeF room(loupe.width() - 2 * kMargin, loupe.height() - 2 * kMargin);
    const QSizeF shown = ImagePlacement::size(image, room);
    // Room shrinks by 48 each way, so a loupe under 48 wide or high leaves none; an empty
    // placement becomes a zero-size rectangle at the centre.
    if (shown.isEmpty()) return QRectF(centre, QSizeF(0, 0));
    return QRectF(QPointF(centre.x() - shown.width() / 2, centre.y() - shown.height() / 2), shown);
}

std::optional<QRectF> faceBox(const QRectF& pixelBounds, const QSizeF& analysed, const QSizeF& drawn) {
    if (!positive(analysed.width()) || !positive(analysed.height())) return std::nullopt;
    // Separate x and y factors: analysed 1000×500 drawn at 400×200 maps a box at (100,50) of
    // 200×100 to (40,20) of 80×40.
    const double sx = drawn.width() / analysed.width();
    const double sy = drawn.height() / analysed.height();
    return QRectF(pixelBounds.x() * sx, pixelBounds.y() * sy, pixelBounds.width() * sx,
                  pixelBounds.height() * sy);
}

QTransform zoomTransform(const QSizeF& loupe, double scale, const QPointF& offset) {
    const QPointF centre(loupe.width() / 2, loupe.height() / 2);
    QTransform t;
    // QTransform applies the last call to points first: with centre (400,300), scale 2 and no
    // offset, (500,300) goes to (100,0), then (200,0), then (600,300).
    t.translate(centre.x() + offset.x(), centre.y() + offset.y());
    t.scale(scale, scale);
    t.translate(-centre.x(), -centre.y());
    return t;
}

}  // namespace LoupeGeometry
