/*
 * Dims a host widget with a fading black layer, or shows a plugged-in view in its place, at level
 * 1 or 2. setLevel shows and raises the layer and runs a 200 ms fade from the current opacity
 * toward 1 or 0. Each fade step sets the view's opacity effect or repaints the fill, and a fade
 * ending at level 0 hides the layer. cover reparents the layer and watches the host's events to
 * keep it sized and on top.
 */
#include "ui/main_window/lights_overlay.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

#include "ui/kit/color.h"

LightsOverlay::LightsOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(200);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        if (m_view) {
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_view->graphicsEffect()))
                effect->setOpacity(m_opacity);
        }
        update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        // The hide waits for the fade's end, so the layer stays on screen while it fades out.
        if (m_level == 0) hide();
    });
}

void LightsOverlay::setView(QWidget* view) {
    delete m_view;
    m_view = view;
    view->setParent(this);
    view->setGeometry(rect());
    auto* effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(m_opacity);
    view->setGraphicsEffect(effect);
    view->show();
    update();
}

void LightsOverlay::cover(QWidget* host) {
    if (!host) return;
    if (parentWidget() != host) {
        if (parentWidget()) parentWidget()->removeEventFilter(this);
        const bool shown = !isHidden();
        setParent(host);  // hides it
        if (shown) show();
    }
    host->installEventFilter(this);
    setGeometry(host->rect());
    if (!isHidden()) raise();
}

bool LightsOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded && !isHidden())
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void LightsOverlay::setLevel(int level) {
    const int previous = m_level;
    // Out-of-range levels are clamped, so 5 becomes 2; a value that clamps to the current level
    // does nothing.
    m_level = std::clamp(level, 0, 2);
    if (m_level == previous) return;
    if (m_level > 0) {
        m_drawnLevel = m_level;
        show();
        raise();
    }
    m_fade->stop();
    // Starting from the current opacity lets a reversal mid-fade continue from where it is instead
    // of jumping.
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(m_level > 0 ? 1.0 : 0.0);
    m_fade->start();
    update();
}

void LightsOverlay::paintEvent(QPaintEvent*) {
    if (m_view) return;
    QPainter painter(this);
    // At level 2 and full opacity the fill is black at 0.94; halfway through a fade at level 1 it
    // is 0.6 × 0.5 = 0.3.
    const double darkness = m_drawnLevel >= 2 ? 0.94 : 0.6;
    painter.fillRect(rect(), Color::black(darkness * m_opacity));
}

void LightsOverlay::resizeEvent(QResizeEvent*) {
    if (m_view) m_view->setGeometry(rect());
}
