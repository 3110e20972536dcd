#pragma once

// An indeterminate progress spinner: twelve spokes fading around a circle,
// turning once a second. The widget animates only while it is visible; item
// delegates draw the same spinner with paint() at phaseNow() and repaint
// their view while any spinner is on screen.
//
// Sizes by control size (Theme::setControlSize): mini 10, small 16,
// regular 20, large 32 px.

#include <QColor>
#include <QWidget>

class Spinner : public QWidget {
    Q_OBJECT
  public:
    explicit Spinner(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The spinner's side at a widget's control size.
    static int sideFor(const QWidget* widget);
    // The spinner in `rect` at `phase` (0 ≤ phase < 1, one turn).
    static void paint(QPainter& painter, const QRectF& rect, qreal phase, const QColor& color);
    // The phase every spinner shows now, so that spinners stay in step.
    static qreal phaseNow();
    // How often an animated spinner repaints, in milliseconds.
    static constexpr int kFrameInterval = 1000 / 12;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    int m_timer = 0;
};
