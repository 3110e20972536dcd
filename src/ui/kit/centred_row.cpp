#include "ui/kit/centred_row.h"

#include <QHBoxLayout>
#include <QWidget>

QHBoxLayout* centredRow(QWidget* widget, int maximumWidth) {
    widget->setMaximumWidth(maximumWidth);
    widget->setSizePolicy(QSizePolicy::Expanding, widget->sizePolicy().verticalPolicy());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The widget's large stretch takes the space first; the two spacers share what it cannot use.
    row->addStretch(1);
    row->addWidget(widget, 1000);
    row->addStretch(1);
    return row;
}
