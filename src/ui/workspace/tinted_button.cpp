/*
 * Sizes and paints the tinted button from its title and tint. The size hint pads the title in the
 * callout medium font, and the fill deepens from rest to hover to press.
 */
#include "ui/workspace/tinted_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"

namespace {
QFont buttonFont() {
    return Theme::font(TextStyle::callout, FontWeight::medium);
}
}  // namespace

TintedButton::TintedButton(const QString& text, const QColor& tint, QWidget* parent)
    : QAbstractButton(parent), m_tint(tint) {
    setText(text);
    setAccessibleName(text);
    // A tab reaches the button but a click does not focus it; WA_Hover makes entering and leaving
    // repaint, so the underMouse fill follows the pointer.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TintedButton::sizeHint() const {
    const QFontMetricsF metrics(buttonFont());
    // A title 80 wide in a font 16 high gives 104 by 26.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 24)),
            static_cast<int>(std::ceil(metrics.height() + 10))};
}

void TintedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const double fill = isDown() ? 0.3 : underMouse() ? 0.22 : 0.15;
    painter.fillPath(Shapes::continuousRect(area, 6), Color::withOpacity(m_tint, fill));
    painter.setPen(QPen(Color::withOpacity(m_tint, 0.5), 1));
    painter.drawPath(Shapes::continuousRect(Shapes::insetForStroke(area, 1), 6));
    painter.setFont(buttonFont());
    painter.setPen(m_tint);
    painter.drawText(area, Qt::AlignCenter, text());
}
