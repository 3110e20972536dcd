/*
 * Paints one named symbol through Icons::paint in a square of the given side. The square is
 * centred in the widget, so a wider frame set by setFrameWidth keeps the symbol in the middle.
 */
#include "ui/main_window/symbol_view.h"

#include <QPainter>
#include <cmath>

#include "ui/kit/icons.h"

SymbolView::SymbolView(const QString& symbol, qreal side, const QColor& color, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_side(side), m_color(color) {
    // Rounded up so a fractional side fits: a side of 13.5 gives a 14×14 widget, with the square
    // inset by 0.25 on each side.
    const int s = static_cast<int>(std::ceil(side));
    setFixedSize(s, s);
}

void SymbolView::setSymbol(const QString& symbol) {
    // An unchanged value skips the repaint.
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    update();
}

void SymbolView::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void SymbolView::setFrameWidth(int width) {
    setFixedWidth(width);
}

QSize SymbolView::sizeHint() const {
    return size();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(QPointF((width() - m_side) / 2, (height() - m_side) / 2), QSizeF(m_side, m_side));
    Icons::paint(painter, square, m_symbol, m_color);
}
