#pragma once

// A one-pixel divider in the hairline colour, across the width (horizontal) or
// the height (vertical) it is given. Main thread.

#include <QWidget>

class Hairline : public QWidget {
    Q_OBJECT
  public:
    explicit Hairline(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
