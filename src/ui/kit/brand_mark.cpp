/*
 * Draws the logo both as a fixed-size widget and through a static paint routine that delegates and
 * images can call directly. The widget takes its side from the constructor, attaches a drop shadow
 * effect scaled to that side, and on each paint event centres a square of at most that side and
 * hands it to paint. paint keeps every proportion relative to the square's side, so the logo looks
 * the same at any size. updateShadow must run after the effect is installed, because it finds the
 * effect through graphicsEffect().
 */
#include "ui/kit/brand_mark.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/icons.h"
#include "ui/kit/shapes.h"

BrandMark::BrandMark(qreal size, QWidget* parent) : QWidget(parent), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Decoration only: nothing for assistive technologies to read.
    setAccessibleName(QString());
    // The effect is parented to the widget and installed before updateShadow, which casts
    // graphicsEffect() back to this type; installing a different kind of effect would break that
    // cast.
    setGraphicsEffect(new QGraphicsDropShadowEffect(this));
    updateShadow();
}

QSize BrandMark::sizeHint() const {
    // Rounded up so a fractional size such as 56.4 still gets a 57-pixel square that holds the
    // whole tile.
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void BrandMark::updateShadow() {
    auto* shadow = static_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    shadow->setColor(Color::black(0.25));
    // A blur radius in pixels spreads about twice as far as the design's radius.
    shadow->setBlurRadius(2 * 0.08 * m_size);
    // Example: size 88 gives a blur radius of 14.08 and a downward offset of 3.52.
    shadow->setOffset(0, 0.04 * m_size);
}

void BrandMark::paint(QPainter& painter, const QRectF& square) {
    // A non-square rect uses its shorter side, centred on the other axis: 100 × 60 gives a 60
    // square that starts 20 in from the left.
    const qreal size = std::min(square.width(), square.height());
    const QRectF tile(square.center().x() - size / 2, square.center().y() - size / 2, size, size);
    // save and restore keep the antialiasing hint set here from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient tileFill(tile.topLeft(), tile.bottomLeft());
    tileFill.setColorAt(0, Color::brand(0.13, 0.11, 0.09));
    tileFill.setColorAt(1, Color::brandInk());
    // The corner radius scales with the tile: at size 88 it is 19.36.
    painter.fillPath(Shapes::continuousRect(tile, 0.22 * size), tileFill);

    // The symbol at the size of a 0.44 × size font glyph, centred.
    const qreal side = 0.44 * size * 1.2;
    // At size 88 the symbol square is 0.44 × 88 × 1.2 ≈ 46.46, the same 1.2 ratio
    // Icons::sideForTextSize uses.
    const QRectF symbol(tile.center().x() - side / 2, tile.center().y() - side / 2, side, side);
    QLinearGradient gold(symbol.topLeft(), symbol.bottomLeft());
    gold.setColorAt(0, Color::brandGoldLight());
    gold.setColorAt(1, Color::brandGold());
    // The brush is a gradient, not a solid colour, so paintWithBrush maps it onto the symbol's
    // mask.
    Icons::paintWithBrush(painter, symbol, QStringLiteral("camera.aperture"), QBrush(gold));
    painter.restore();
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Never larger than m_size, so a widget that its layout stretches still draws the logo at its
    // set size, centred.
    const qreal side = std::min<qreal>(m_size, std::min(width(), height()));
    paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}
