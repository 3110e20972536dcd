/*
 * Draws a clickable button as a filled, optionally bordered shape behind a horizontal row of child
 * widgets. The constructor makes the zero-margin row. addContent makes each child ignore the mouse
 * so clicks land on the button. setLook repaints only when a field changes, and paintEvent paints
 * nothing while both colours are fully transparent.
 */
#include "ui/main_window/framed_button.h"

#include <QHBoxLayout>
#include <QPainter>

#include "ui/kit/shapes.h"

FramedButton::FramedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
}

void FramedButton::addContent(QWidget* widget, int stretch) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(widget, stretch, Qt::AlignVCenter);
}

void FramedButton::setLook(const Look& look) {
    // Compares field by field, since Look has no equality operator, so an unchanged look causes no
    // repaint.
    if (look.fill == m_look.fill && look.border == m_look.border && look.radius == m_look.radius &&
        look.capsule == m_look.capsule)
        return;
    m_look = look;
    update();
}

QSize FramedButton::sizeHint() const {
    return m_row->sizeHint().expandedTo(minimumSize());
}

QSize FramedButton::minimumSizeHint() const {
    return m_row->minimumSize().expandedTo(minimumSize());
}

void FramedButton::paintEvent(QPaintEvent*) {
    if (m_look.fill.alpha() == 0 && m_look.border.alpha() == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool border = m_look.border.alpha() > 0;
    // With a border, the shape is inset so the 1 px stroke stays inside the widget; without one,
    // the fill covers the whole rect.
    const QRectF shape = border ? Shapes::insetForStroke(QRectF(rect()), 1) : QRectF(rect());
    const QPainterPath path =
        m_look.capsule ? Shapes::capsule(shape) : Shapes::continuousRect(shape, m_look.radius);
    painter.fillPath(path, m_look.fill);
    if (border) {
        painter.setPen(QPen(m_look.border, 1));
        painter.drawPath(path);
    }
}
