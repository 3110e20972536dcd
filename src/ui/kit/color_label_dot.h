#pragma once

// The swatch of a colour label: a square with continuous corners of radius 2,
// filled with the label's standard colour, with a 0.5 px inner border of white
// at 0.7. Its tooltip and accessibility label read "Rótulo " and the label's
// name in lower case ("Rótulo azul").

#include <QWidget>

#include "analysis/color_label.h"

class ColorLabelDot : public QWidget {
    Q_OBJECT
  public:
    ColorLabelDot(ColorLabel label, qreal size, QWidget* parent = nullptr);

    ColorLabel label() const { return m_label; }
    void setLabel(ColorLabel label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The swatch drawn in `square`, and its tooltip text.
    static void paint(QPainter& painter, const QRectF& square, ColorLabel label);
    static QString toolTipText(ColorLabel label);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ColorLabel m_label;
    qreal m_size;
};
