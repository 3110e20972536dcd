#include "ui/workspace/painted_text.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
}

PaintedText::PaintedText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_color(color) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

int PaintedText::heightForWidth(int width) const {
    return QFontMetrics(m_font)
        .boundingRect(QRect(0, 0, std::max(width, 1), 100000), kFlags, m_text)
        .height();
}

QSize PaintedText::sizeHint() const {
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(m_text) + 1, metrics.height()};
}

QSize PaintedText::minimumSizeHint() const {
    return {QFontMetrics(m_font).averageCharWidth() * 8, QFontMetrics(m_font).height()};
}

void PaintedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(rect(), kFlags, m_text);
}
