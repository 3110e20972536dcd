/*
 * Draws a checkable switch: a capsule track at the right whose fill blends from faint white to
 * brand gold, a knob sliding along it, and an optional label at the left. The toggled signal
 * drives a 120 ms animation of a knob value from 0 to 1, which paint reads while it runs; at other
 * times paint uses the checked state. The track's size follows the widget's control size.
 */
#include "ui/kit/toggle_switch.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"

namespace {
constexpr int kLabelSpacing = 8;
}

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_knob(new QVariantAnimation(this)) {
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_knob->setDuration(120);
    m_knob->setEasingCurve(QEasingCurve::InOutQuad);
    m_knob->setStartValue(0.0);
    m_knob->setEndValue(0.0);
    connect(m_knob, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        m_knob->stop();
        // Starting from the current value lets a toggle made in mid-slide reverse from where the
        // knob is.
        m_knob->setStartValue(m_knob->currentValue());
        m_knob->setEndValue(on ? 1.0 : 0.0);
        if (isVisible()) {
            m_knob->start();
        } else {
            // Hidden, the start and end values are both set to the final value and time is reset,
            // so no slide is left pending.
            m_knob->setStartValue(on ? 1.0 : 0.0);
            m_knob->setCurrentTime(0);
        }
    });
}

QSizeF ToggleSwitch::trackSize(const QWidget* widget) {
    switch (Theme::controlSize(widget)) {
        case ControlSize::mini:
            return {22, 13};
        case ControlSize::small:
            return {28, 16};
        case ControlSize::large:
            return {42, 24};
        case ControlSize::regular:
            break;
    }
    return {34, 20};
}

QSize ToggleSwitch::sizeHint() const {
    const QSizeF track = trackSize(this);
    int width = static_cast<int>(std::ceil(track.width()));
    int height = static_cast<int>(std::ceil(track.height()));
    if (!text().isEmpty()) {
        const QFontMetrics metrics(font());
        width += metrics.horizontalAdvance(text()) + kLabelSpacing;
        height = std::max(height, metrics.height());
    }
    // The 2 extra pixels leave room for the 1 px focus ring drawn outside the track. A regular
    // switch with no text asks for 36×22.
    return {width + 2, height + 2};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const QSizeF trackSizeF = trackSize(this);
    // The track is right-aligned with a 1 px margin and vertically centred. The label gets the
    // width left of it, less kLabelSpacing.
    const QRectF track(width() - 1 - trackSizeF.width(), (height() - trackSizeF.height()) / 2,
                       trackSizeF.width(), trackSizeF.height());
    if (!text().isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(0, 0, track.left() - kLabelSpacing, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    const qreal on = m_knob->state() == QAbstractAnimation::Running ? m_knob->currentValue().toReal()
                                                                    : (isChecked() ? 1.0 : 0.0);
    QColor fill = Color::white(0.16);
    const QColor gold = Color::brandGold();
    // Each RGBA channel is blended linearly, so on = 0.5 gives the midpoint between the off fill
    // and gold.
    fill = QColor::fromRgbF(fill.redF() + (gold.redF() - fill.redF()) * on,
                            fill.greenF() + (gold.greenF() - fill.greenF()) * on,
                            fill.blueF() + (gold.blueF() - fill.blueF()) * on,
                            fill.alphaF() + (gold.alphaF() - fill.alphaF()) * on);
    painter.fillPath(Shapes::capsule(track), fill);
    if (hasFocus()) {
        painter.setPen(QPen(Color::withOpacity(Color::brandGoldLight(), 0.8), 1));
        painter.drawPath(Shapes::capsule(track.adjusted(-1, -1, 1, 1)));
    }
    const qreal inset = 2;
    const qreal knobSide = track.height() - 2 * inset;
    // The knob travels from the left inset to the right inset. On a regular 34×20 track the knob
    // is 16 px and travels 34 − 16 − 4 = 14 px.
    const qreal x = track.left() + inset + (track.width() - knobSide - 2 * inset) * on;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::black(0.25));
    // The shadow is drawn 0.5 px lower than the knob and under it, since the knob is painted
    // afterwards.
    painter.drawEllipse(QRectF(x, track.top() + inset + 0.5, knobSide, knobSide));
    painter.setBrush(Color::white(0.96));
    painter.drawEllipse(QRectF(x, track.top() + inset, knobSide, knobSide));
}
