#pragma once

// A row that holds one widget as wide as the space allows up to
// `maximumWidth`, centred when there is more space than that. Unlike an
// alignment flag, which shrinks the widget to its size hint, this lets
// wrapping text use the whole width it may have.

class QHBoxLayout;
class QWidget;

QHBoxLayout* centredRow(QWidget* widget, int maximumWidth);
