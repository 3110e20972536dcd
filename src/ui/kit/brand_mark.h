#pragma once

// The application's logo: a dark tile with continuous corners and the aperture
// symbol in a gold gradient, casting a soft shadow. The widget is exactly
// `size` square; its shadow is drawn outside it, over the parent.

#include <QWidget>

class BrandMark : public QWidget {
    Q_OBJECT
  public:
    explicit BrandMark(qreal size, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The tile and the symbol in `square`, without the shadow (delegates and
    // images draw the shadow themselves if they want one).
    static void paint(QPainter& painter, const QRectF& square);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void updateShadow();

    qreal m_size;
};
