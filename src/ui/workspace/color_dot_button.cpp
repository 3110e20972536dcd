/*
 * Paints the label's system colour as a circle filling the fixed 14 × 14 button and, while
 * current, a 2-pixel white ring inset by 1 so the stroke stays inside the edge.
 */
#include "ui/workspace/color_dot_button.h"

#include <QPainter>

#include "library/photo_marks.h"
#include "ui/kit/color.h"
#include "ui/kit/system_color.h"

ColorDotButton::ColorDotButton(ColorLabel label, QWidget* parent) : QAbstractButton(parent), m_label(label) {
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kSide, kSide);
    setToolTip(colorLabelName(label));
    setAccessibleName(colorLabelName(label));
}

void ColorDotButton::setCurrent(bool current) {
    // An unchanged value skips the repaint.
    if (m_current == current) return;
    m_current = current;
    update();
}

void ColorDotButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(SystemColor::forLabel(m_label));
    painter.drawEllipse(area);
    if (m_current) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Color::white(), 2));
        // Insetting by 1, half the pen width, keeps the whole 2-pixel ring inside the widget.
        painter.drawEllipse(area.adjusted(1, 1, -1, -1));
    }
}
