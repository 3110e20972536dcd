/*
 * Builds the chip as a button whose own layout holds a title label and an optional detail label.
 * refresh keeps the title's tone, the detail's visibility and the accessible name in line with
 * m_on. A click only calls the stored action; the owner then calls setOn. setOn asks for new
 * geometry because showing the detail widens the layout.
 */
#include "ui/culling/option_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/kit/color.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"

OptionChip::OptionChip(const QString& title, const std::optional<QString>& detail,
                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    // Clicking a chip does not take keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(title);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(13, 0, 13, 0);
    m_layout->setSpacing(7);
    m_title = new QLabel(title);
    m_title->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(m_title, TextStyle::callout);
    m_layout->addWidget(m_title, 0, Qt::AlignVCenter);
    if (detail) {
        m_detail = new QLabel(*detail);
        m_detail->setTextFormat(Qt::PlainText);
        Theme::setTextStyle(m_detail, TextStyle::callout);
        Theme::setTone(m_detail, TextTone::secondary);
        m_layout->addWidget(m_detail, 0, Qt::AlignVCenter);
    }
    // The action is moved into the lambda, and an empty std::function is skipped rather than
    // called.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    refresh();
}

QString OptionChip::title() const {
    return m_title->text();
}

void OptionChip::setOn(bool on) {
    if (on == m_on) return;
    m_on = on;
    refresh();
    // sizeHint follows the layout's width, which changes when the detail label shows or hides.
    updateGeometry();
    update();
}

void OptionChip::refresh() {
    Theme::setTone(m_title, m_on ? TextTone::accent : TextTone::primary);
    if (m_detail) m_detail->setVisible(m_on);
    // The detail is spoken only while it is visible, that is while on.
    setAccessibleName(m_on && m_detail ? m_title->text() + QStringLiteral(", ") + m_detail->text()
                                       : m_title->text());
}

QSize OptionChip::sizeHint() const {
    return {m_layout->sizeHint().width(), kHeight};
}

bool OptionChip::hitButton(const QPoint& pos) const {
    // Clicks in the corners outside the rounded capsule do not press the button.
    return Shapes::capsule(QRectF(rect())).contains(pos);
}

void OptionChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::capsule(QRectF(rect())),
                     m_on ? Color::withOpacity(Color::brandGold(), 0.12) : Color::white(0.04));
    painter.setPen(QPen(m_on ? Color::withOpacity(Color::brandGold(), 0.6) : Color::hairline(), 1));
    // The rect is insetted so the 1 px border is drawn fully inside the widget.
    painter.drawPath(Shapes::capsule(Shapes::insetForStroke(QRectF(rect()), 1)));
}
