#pragma once

// Our own symbol set: one SVG per symbol name ("star.fill", "xmark.circle.fill",
// "camera.aperture"…), bundled as resources and looked up by that name only.
// Every symbol is drawn as a mask and tinted with the colour (or brush) the
// caller passes, so icons always take their colours from the palette.
//
// Layered symbols (a disc or triangle with a mark on it, such as
// "xmark.circle.fill") can also be drawn in two colours: the mark in the
// primary colour over the shape in the secondary colour. Drawn in one colour,
// their mark is cut out of the shape.
//
// Main thread only (the tinted images are cached without a lock).

#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace Icons {

// Every symbol name the set holds, sorted.
QStringList names();
bool has(const QString& name);

// The symbol drawn into `rect` (its square centred in the rect) in one
// colour or brush. An unknown name draws nothing.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
void paintWithBrush(QPainter& painter, const QRectF& rect, const QString& name, const QBrush& brush);
// Two-colour drawing of a layered symbol: the mark in `primary` over the shape
// in `secondary`; a symbol without layers is drawn in `primary`.
void paintPalette(QPainter& painter, const QRectF& rect, const QString& name, const QColor& primary,
                  const QColor& secondary);

// The symbol tinted, `side` logical pixels square at the given pixel ratio.
// A null image for an unknown name.
QImage image(const QString& name, int side, const QColor& color, qreal devicePixelRatio = 1.0);
// An icon for buttons and actions: `color` normally, textTertiary when disabled.
QIcon icon(const QString& name, const QColor& color);

// The side of a symbol drawn beside text of `pixelSize`, as the symbols of a
// system font of that size are drawn.
qreal sideForTextSize(qreal pixelSize);

}  // namespace Icons
