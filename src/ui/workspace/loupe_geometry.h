#pragma once

// Where the loupe draws a photo and its face boxes. Pure geometry in logical
// pixels of the loupe area; any thread.
//
// At scale 1 and no offset the whole photo shows, scaled by one factor for its
// width and height into the loupe area less a margin of 24 on every side, and
// centred. The zoom
// scales that fitted photo about the centre of the loupe area, then moves it
// by the offset.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <optional>

namespace LoupeGeometry {

inline constexpr double kMargin = 24;

// The fitted photo in the loupe area; an empty rectangle at the centre when
// either size is not positive or the loupe leaves no room inside its margins.
QRectF fittedRect(const QSizeF& image, const QSizeF& loupe);

// A face box of `pixelBounds` (pixels of the analysed image, origin top-left)
// in an image drawn at `drawn`, relative to the drawn image's top-left corner.
// Nothing when the analysed image has no positive width or height.
std::optional<QRectF> faceBox(const QRectF& pixelBounds, const QSizeF& analysed, const QSizeF& drawn);

// Maps unzoomed loupe coordinates to the screen: scaled by `scale` about the
// centre of the loupe area, then moved by `offset`.
QTransform zoomTransform(const QSizeF& loupe, double scale, const QPointF& offset);

}  // namespace LoupeGeometry
