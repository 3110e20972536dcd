/*
 * Draws twelve spokes whose brightness trails a head spoke that steps around once a second. A
 * process-wide clock drives it, so every spinner shows the same phase. A widget spinner holds a
 * timer only while shown and repaints on each tick. paint() is static so that item delegates can
 * draw identical frames.
 */
#include "ui/kit/spinner.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QTimerEvent>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/theme.h"

namespace {
constexpr int kSpokes = 12;
}

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Em andamento"));
}

int Spinner::sideFor(const QWidget* widget) {
    switch (Theme::controlSize(widget)) {
        case ControlSize::mini:
            return 10;
        case ControlSize::small:
            return 16;
        case ControlSize::large:
            return 32;
        case ControlSize::regular:
            break;
    }
    // Any other control size, regular included, gives 20 px.
    return 20;
}

QSize Spinner::sizeHint() const {
    return {sideFor(this), sideFor(this)};
}

qreal Spinner::phaseNow() {
    // The clock starts on the first call and is shared by all spinners. The phase is the fraction
    // of the current second: 2350 ms elapsed gives 0.35.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return static_cast<qreal>(clock.elapsed() % 1000) / 1000.0;
}

void Spinner::paint(QPainter& painter, const QRectF& rect, qreal phase, const QColor& color) {
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.5;
    QPen pen(color, std::max(1.0, side * 0.09), Qt::SolidLine, Qt::RoundCap);
    // Phase 0.35 gives head floor(4.2) = 4; the modulo maps a phase of 1 back to spoke 0.
    const int head = static_cast<int>(std::floor(phase * kSpokes)) % kSpokes;
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at `head` is brightest; the ones behind it fade out.
        const int behind = (head - i + kSpokes) % kSpokes;
        QColor spoke = color;
        // Alpha falls linearly from the colour's own alpha at the head to a quarter of it for the
        // spoke eleven steps behind.
        spoke.setAlphaF(static_cast<float>(color.alphaF() * (1.0 - 0.75 * behind / (kSpokes - 1.0))));
        pen.setColor(spoke);
        painter.setPen(pen);
        // Spoke 0 points straight up, and angles grow clockwise in the painter's y-down
        // coordinates.
        const qreal angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        painter.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         QPointF(std::cos(angle) * (outer - pen.widthF() / 2),
                                 std::sin(angle) * (outer - pen.widthF() / 2)));
    }
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int side = sideFor(this);
    paint(painter, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), phaseNow(),
          Color::textSecondary());
}

void Spinner::showEvent(QShowEvent* event) {
    // The guard keeps a second show without a hide from starting another timer.
    if (!m_timer) m_timer = startTimer(kFrameInterval);
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    if (m_timer) killTimer(m_timer);
    m_timer = 0;
    QWidget::hideEvent(event);
}

void Spinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer) update();
}
