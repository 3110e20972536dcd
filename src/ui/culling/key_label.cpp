/*
 * Draws a key shortcut label in which the four arrows from ← to ↓ are enlarged to the height of
 * the font's capitals and centred on them. The constructor splits the text into runs. sizeHint and
 * paintEvent walk the same runs with the same fonts, so the hinted width equals the drawn advance.
 */
#include "ui/culling/key_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

bool isArrow(QChar c) {
    return c.unicode() >= 0x2190 && c.unicode() <= 0x2193;
}

// How tall a sideways arrow is drawn against the capitals.
constexpr qreal kArrowHeight = 1.0;

}  // namespace

KeyLabel::KeyLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    // Each arrow is a run of its own; other characters run together.
    for (const QChar c : text) {
        const bool arrow = isArrow(c);
        // A new run starts at every arrow and at the first character after one: A←→B gives the
        // runs A, ←, → and B.
        if (arrow || m_runs.empty() || m_runs.back().arrow) m_runs.push_back({QString(), arrow});
        m_runs.back().text.append(c);
    }
}

qreal KeyLabel::arrowScale() const {
    const QFontMetricsF metrics(m_font);
    const qreal capital = metrics.tightBoundingRect(QStringLiteral("H")).height();
    const qreal height = metrics.tightBoundingRect(QStringLiteral("←")).height();
    if (capital <= 0 || height <= 0) return 1;
    // The scale is capital height over arrow height, held between 1 and 2.5 so arrows only grow:
    // capitals 8 high and an arrow 4 high give 2. Empty metrics keep 1.
    return std::clamp(kArrowHeight * capital / height, 1.0, 2.5);
}

QFont KeyLabel::fontOf(const Run& run) const {
    if (!run.arrow) return m_font;
    QFont font = m_font;
    const qreal scale = arrowScale();
    // Pixel-sized fonts scale to whole pixels; point-sized ones keep a fractional size.
    if (font.pixelSize() > 0)
        font.setPixelSize(static_cast<int>(std::round(font.pixelSize() * scale)));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

QSize KeyLabel::sizeHint() const {
    qreal width = 0;
    qreal height = QFontMetricsF(m_font).height();
    for (const Run& run : m_runs) {
        const QFontMetricsF metrics(fontOf(run));
        width += metrics.horizontalAdvance(run.text);
        if (run.arrow) height = std::max(height, metrics.tightBoundingRect(run.text).height());
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void KeyLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color);
    const QFontMetricsF metrics(m_font);
    const qreal baseline = metrics.ascent();
    // Each arrow is centred on the middle of the capitals.
    const qreal capitalMiddle = baseline + metrics.tightBoundingRect(QStringLiteral("H")).center().y();
    qreal x = 0;
    for (const Run& run : m_runs) {
        const QFont font = fontOf(run);
        const QFontMetricsF runMetrics(font);
        // Solves baseline + arrow centre = capital middle for the arrow's baseline; text runs keep
        // the font's ascent as their baseline.
        const qreal y =
            run.arrow ? capitalMiddle - runMetrics.tightBoundingRect(run.text).center().y() : baseline;
        painter.setFont(font);
        painter.drawText(QPointF(x, y), run.text);
        x += runMetrics.horizontalAdvance(run.text);
    }
}
