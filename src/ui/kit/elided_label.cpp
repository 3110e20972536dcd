/*
 * Keeps the full text in m_full and shows, as QLabel's own text, only the part that fits the
 * current width. That part is recomputed after each change of text, size, font or style. sizeHint
 * asks for the full text's width while minimumSizeHint allows zero, so layouts may shrink the
 * label and elide cuts the text to fit.
 */
#include "ui/kit/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == m_full) return;
    m_full = text;
    // The size hint depends on the text's width, so the layout must be told before the text is cut
    // again.
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(m_full) + 1, metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width()));
    // QLabel::setText runs only when the cut text changes; the accessible name always gets the
    // whole text.
    if (shown != text()) QLabel::setText(shown);
    setAccessibleName(m_full);
}
