/*
 * Makes itself one pixel thick on the chosen axis at construction, leaves the other axis to the
 * layout, and fills its whole rect with the hairline colour.
 */
#include "ui/kit/hairline.h"

#include <QPainter>

#include "ui/kit/color.h"

Hairline::Hairline(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Color::hairline());
}
