#pragma once

// A one-line row on the panel surface that scrolls sideways without scroll
// bars, for the chip bars under the loupe and over the grid when the window
// is too narrow for them: a vertical wheel scrolls it sideways, and an edge
// fades into the panel colour while more of the row lies beyond it, so a cut
// row shows that it goes on. Main thread.

#include <QScrollArea>

class SidewaysScrollArea : public QScrollArea {
    Q_OBJECT
  public:
    explicit SidewaysScrollArea(QWidget* parent = nullptr);

    // Whether each edge is faded now: there is more of the row beyond it.
    bool fadesLeft() const;
    bool fadesRight() const;

    static constexpr int kFadeWidth = 28;

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    class EdgeFade;
    EdgeFade* m_fade;
};
