/*
 * Scrolls a borderless row sideways with both bars hidden and overlays edge fades. The hidden
 * horizontal scroll bar still holds the position and range. Its valueChanged and rangeChanged
 * signals, plus resizes, make EdgeFade::follow() work out again which edges fade.
 */
#include "ui/kit/sideways_scroll_area.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "ui/kit/color.h"

// Lies over the viewport (a child of the area, so it does not scroll with the
// row) and takes no mouse events.
class SidewaysScrollArea::EdgeFade final : public QWidget {
  public:
    explicit EdgeFade(SidewaysScrollArea& area) : QWidget(&area), m_area(area) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void follow() {
        const QScrollBar* bar = m_area.horizontalScrollBar();
        // An edge fades while the bar is away from that end: at value 0 in 0…200 only the right
        // fades, and with range 0…0 neither does.
        const bool left = bar->value() > bar->minimum();
        const bool right = bar->value() < bar->maximum();
        const QRect over = m_area.viewport()->geometry();
        // Following the viewport's geometry keeps the overlay exactly over the visible row after
        // resizes.
        if (geometry() != over) setGeometry(over);
        if (left != m_left || right != m_right) {
            m_left = left;
            m_right = right;
            update();
        }
        setVisible(m_left || m_right);
        // Raising keeps the overlay above its sibling viewport whenever it is shown.
        if (isVisible()) raise();
    }

    bool left() const { return m_left; }
    bool right() const { return m_right; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor& surface = Color::panel();
        QColor clear = surface;
        clear.setAlpha(0);
        // Each fade is at most half the width, so the two never overlap: a 40 px wide area fades
        // 20 px per side.
        const int w = std::min(kFadeWidth, width() / 2);
        auto fade = [&](int from, int to) {
            QLinearGradient gradient(from, 0, to, 0);
            gradient.setColorAt(0, clear);
            gradient.setColorAt(1, surface);
            painter.fillRect(QRect(std::min(from, to), 0, w, height()), gradient);
        };
        // The gradient runs from clear at `from` to the panel colour at `to`, so each fade is
        // solid at the widget's outer edge.
        if (m_left) fade(w, 0);
        if (m_right) fade(width() - w, width());
    }

  private:
    SidewaysScrollArea& m_area;
    bool m_left = false;
    bool m_right = false;
};

SidewaysScrollArea::SidewaysScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_fade = new EdgeFade(*this);
    QScrollBar* bar = horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, m_fade, [this] { m_fade->follow(); });
    connect(bar, &QScrollBar::rangeChanged, m_fade, [this] { m_fade->follow(); });
}

bool SidewaysScrollArea::fadesLeft() const {
    return m_fade->left();
}
bool SidewaysScrollArea::fadesRight() const {
    return m_fade->right();
}

void SidewaysScrollArea::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() -
                                    (delta.x() != 0 ? delta.x() : delta.y()));
    event->accept();
}

void SidewaysScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    m_fade->follow();
}
