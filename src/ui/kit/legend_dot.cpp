/*
 * Lays out a coloured dot, a formatted count and a label on one row. sizeHint and paintEvent add
 * up the same widths (dot, gap, value advance, gap, label advance), so the painting matches the
 * hinted size. setValue asks for a relayout only when the formatted text changes length.
 */
#include "ui/kit/legend_dot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "settings/pt_br_number.h"
#include "ui/kit/color.h"
#include "ui/kit/theme.h"

namespace {

constexpr qreal kDot = 7;
constexpr qreal kGap = 6;

QFont valueFont() {
    return Theme::font(TextStyle::callout, FontWeight::semibold);
}

QFont labelFont() {
    return Theme::font(TextStyle::callout);
}

}  // namespace

LegendDot::LegendDot(const QColor& color, std::int64_t value, const QString& label, QWidget* parent)
    : QWidget(parent), m_color(color), m_value(value), m_label(label) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LegendDot::setValue(std::int64_t value) {
    if (value == m_value) return;
    // The old text is taken before the value changes, so its length can be compared with the new
    // text's length.
    const QString before = valueText();
    m_value = value;
    // Digits are all of one width: only a longer or shorter count moves the row.
    if (valueText().size() != before.size()) updateGeometry();
    update();
}

QString LegendDot::valueText() const {
    return formatCount(m_value);
}

QSize LegendDot::sizeHint() const {
    const QFontMetricsF value(valueFont());
    const QFontMetricsF label(labelFont());
    // For example, a value text 40 px wide and a label 60 px wide give 7 + 6 + 40 + 6 + 60 = 119.
    const qreal width =
        kDot + kGap + value.horizontalAdvance(valueText()) + kGap + label.horizontalAdvance(m_label);
    return {static_cast<int>(std::ceil(width)),
            static_cast<int>(std::ceil(std::max(value.height(), label.height())))};
}

void LegendDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The dot is centred vertically on the widget's middle line.
    const qreal mid = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(0, mid - kDot / 2, kDot, kDot));

    qreal x = kDot + kGap;
    const QString value = valueText();
    painter.setFont(valueFont());
    painter.setPen(Color::textPrimary());
    // x advances by the value's measured width, so the label starts exactly one gap after the
    // value. The extra pixel only widens the box the value is drawn in.
    const qreal valueWidth = QFontMetricsF(valueFont()).horizontalAdvance(value);
    painter.drawText(QRectF(x, 0, valueWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, value);
    x += valueWidth + kGap;
    painter.setFont(labelFont());
    painter.setPen(Color::textSecondary());
    // The label gets all the width that remains after the dot, the value and the gaps.
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
}
