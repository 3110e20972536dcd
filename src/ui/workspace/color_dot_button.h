#pragma once

// A colour label offered as a button: a circle of the label's standard colour,
// with a white ring inside its edge while the photo has that label. The
// tooltip names the colour. Main thread.

#include <QAbstractButton>

#include "analysis/color_label.h"

class ColorDotButton final : public QAbstractButton {
    Q_OBJECT
  public:
    ColorDotButton(ColorLabel label, QWidget* parent = nullptr);

    ColorLabel label() const { return m_label; }
    bool isCurrent() const { return m_current; }
    void setCurrent(bool current);

    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kSide = 14;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ColorLabel m_label;
    bool m_current = false;
};
