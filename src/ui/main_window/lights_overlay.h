#pragma once

// The layer over a whole widget (its host, normally the main window) while
// the lights are low (1) or out (2): it fades in and out over 0.2 s (ease in
// and out) and, until the lights-out view is plugged in, dims the host itself:
// black at 0.6 when low, 0.94 when out. A plugged view fills the layer and
// draws instead. The layer follows its host's size and stays above the
// host's other children, those added later (a menu bar) included. Main thread.

#include <QWidget>

class QVariantAnimation;

class LightsOverlay : public QWidget {
    Q_OBJECT
  public:
    explicit LightsOverlay(QWidget* parent = nullptr);

    void setView(QWidget* view);
    // Makes `host` the widget covered, whole, from now on.
    void cover(QWidget* host);
    // 0 hides the layer (after the fade).
    void setLevel(int level);
    int level() const { return m_level; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int m_level = 0;
    int m_drawnLevel = 1;  // the last level above 0: what a fade-out still dims
    double m_opacity = 0;
    QWidget* m_view = nullptr;
    QVariantAnimation* m_fade;
};
