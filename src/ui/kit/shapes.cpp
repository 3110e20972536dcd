#include "ui/kit/shapes.h"

#include <algorithm>

namespace Shapes {

QPainterPath continuousRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    // The corner curve spans `extent` along each side; the control points sit
    // on the sides, which keeps the curvature continuous where the side ends.
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    const qreal extent = std::min(std::max(radius, 0.0) * 1.28, limit);
    if (extent <= 0) {
        path.addRect(rect);
        return path;
    }
    const qreal pull = extent * 0.36;  // control point distance from the corner
    const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    path.moveTo(l + extent, t);
    path.lineTo(r - extent, t);
    path.cubicTo(r - pull, t, r, t + pull, r, t + extent);
    path.lineTo(r, b - extent);
    path.cubicTo(r, b - pull, r - pull, b, r - extent, b);
    path.lineTo(l + extent, b);
    path.cubicTo(l + pull, b, l, b - pull, l, b - extent);
    path.lineTo(l, t + extent);
    path.cubicTo(l, t + pull, l + pull, t, l + extent, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QRectF insetForStroke(const QRectF& rect, qreal lineWidth) {
    const qreal half = lineWidth / 2;
    return rect.adjusted(half, half, -half, -half);
}

}  // namespace Shapes
