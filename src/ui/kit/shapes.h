#pragma once

// The rounded shapes of the look: rectangles with continuous (smoothly
// curved) corners and capsules. Pure geometry, any thread.

#include <QPainterPath>
#include <QRectF>

namespace Shapes {

// A rectangle whose corners of `radius` blend into the sides without a kink:
// each corner curve starts a little farther from the corner than a circular
// arc of the same radius would.
QPainterPath continuousRect(const QRectF& rect, qreal radius);

// A rectangle with fully rounded ends along its shorter side.
QPainterPath capsule(const QRectF& rect);

// `rect` moved in by half of `lineWidth` on every side: where a border of that
// width is stroked so that it lies inside the shape's edge.
QRectF insetForStroke(const QRectF& rect, qreal lineWidth);

}  // namespace Shapes
