/*
 * Shows a colour label's swatch both as a fixed-size widget and through a static paint routine
 * that delegates can call directly. The widget stores the label and its side. Whenever the label
 * changes, it rewrites the tooltip and accessible name from toolTipText. paintEvent centres a
 * square no larger than the stored side.
 */
#include "ui/kit/color_label_dot.h"

#include <QPainter>
#include <cmath>

#include "library/photo_marks.h"
#include "ui/kit/color.h"
#include "ui/kit/shapes.h"
#include "ui/kit/system_color.h"

ColorLabelDot::ColorLabelDot(ColorLabel label, qreal size, QWidget* parent)
    : QWidget(parent), m_label(label), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(toolTipText(label));
    setAccessibleName(toolTipText(label));
}

void ColorLabelDot::setLabel(ColorLabel label) {
    // An unchanged label returns early, which skips the tooltip rewrite and the repaint.
    if (label == m_label) return;
    m_label = label;
    setToolTip(toolTipText(label));
    setAccessibleName(toolTipText(label));
    update();
}

QSize ColorLabelDot::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

QString ColorLabelDot::toolTipText(ColorLabel label) {
    // colorLabelName's result is lower-cased so that it reads mid-sentence after the prefix.
    return QStringLiteral("Rótulo ") + colorLabelName(label).toLower();
}

void ColorLabelDot::paint(QPainter& painter, const QRectF& square, ColorLabel label) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::continuousRect(square, 2), SystemColor::forLabel(label));
    painter.setPen(QPen(Color::white(0.7), 0.5));
    // The stroke follows a path inset for the 0.5 pen, so the border stays inside the filled
    // square as an inner edge.
    painter.drawPath(Shapes::continuousRect(Shapes::insetForStroke(square, 0.5), 2));
    painter.restore();
}

void ColorLabelDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal side = std::min<qreal>(m_size, std::min(width(), height()));
    paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_label);
}
