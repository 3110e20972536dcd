/*
 * Sizes a cap from the text's advance in the cap font plus the padding, then draws a rounded tile
 * with the text centred on it. The static sizeFor and paint let delegates draw exactly the cap
 * that the widget draws from its own paintEvent.
 */
#include "ui/kit/key_cap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"

namespace {

constexpr qreal kPadding = 5;
constexpr qreal kMinimumSide = 18;

QFont capFont() {
    return Theme::font(10, FontWeight::semibold);
}

}  // namespace

KeyCap::KeyCap(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void KeyCap::setText(const QString& text) {
    // An unchanged text is skipped. Any change calls updateGeometry, because the cap's width
    // depends on the text.
    if (text == m_text) return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSizeF KeyCap::sizeFor(const QString& text) {
    const QFontMetricsF metrics(capFont());
    // Both sides have a floor of 18, so an empty or very short text still gives an 18 × 18 cap. A
    // text 20 px wide gives a cap 30 px wide.
    return {std::max(kMinimumSide, metrics.horizontalAdvance(text) + 2 * kPadding),
            std::max(kMinimumSide, metrics.height())};
}

QSize KeyCap::sizeHint() const {
    const QSizeF size = sizeFor(m_text);
    // Rounds up so the hint never cuts off a fractional pixel of the cap.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void KeyCap::paint(QPainter& painter, const QRectF& rect, const QString& text) {
    const QSizeF size = sizeFor(text);
    // The cap keeps its own size and is centred in rect, so a larger rect only adds empty space
    // around it.
    const QRectF cap(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2,
                     size.width(), size.height());
    // save and restore leave the caller's painter state as it was, which matters when a delegate
    // passes in a shared painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::continuousRect(cap, 4), Color::white(0.1));
    painter.setFont(capFont());
    painter.setPen(Color::textSecondary());
    painter.drawText(cap, Qt::AlignCenter, text);
    painter.restore();
}

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), m_text);
}
