/*
 * Keeps the full text apart from the text the QLabel shows, and fit recomputes the shown text
 * whenever the text, size, font or style changes. fit lays out the full text with QTextLayout at
 * the content width. When more lines remain than the limit allows, it keeps the text before the
 * last allowed line and elides the rest onto that line.
 */
#include "ui/kit/line_limited_label.h"

#include <QEvent>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

LineLimitedLabel::LineLimitedLabel(int maxLines, QWidget* parent)
    : QLabel(parent), m_maxLines(std::max(1, maxLines)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void LineLimitedLabel::setFullText(const QString& text) {
    if (text == m_full) return;
    m_full = text;
    fit();
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void LineLimitedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fit();
}

void LineLimitedLabel::fit() {
    // Both margins come off the content width. While that width is not positive, for example
    // before the first resize, the full text is shown as it is.
    const int width = contentsRect().width() - 2 * margin();
    QString shown = m_full;
    if (width > 0) {
        // The lines the label would break the text into, as QLabel breaks it.
        QTextLayout layout(m_full, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);  // as QLabel wraps
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        int lastStart = 0;
        bool more = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The loop stops at the first line beyond the limit, leaving lastStart at the start of
            // the last allowed line. For example, with a limit of 2 and a text that needs 3 lines,
            // lastStart is where the second line starts.
            if (lines == m_maxLines) {
                more = true;
                break;
            }
            line.setLineWidth(width);
            lastStart = line.textStart();
            ++lines;
        }
        layout.endLayout();
        if (more) {
            // Everything from the last allowed line onward is collapsed to one line (simplified
            // folds newlines and runs of spaces) and elided to the width.
            const QString last = m_full.mid(lastStart).simplified();
            shown = m_full.left(lastStart) + fontMetrics().elidedText(last, Qt::ElideRight, width);
        }
    }
    // setText and setToolTip are called only when the value differs, so an unchanged result does
    // not reset the label.
    if (shown != text()) setText(shown);
    const QString tip = shown == m_full ? QString() : m_full;
    if (tip != toolTip()) setToolTip(tip);
}
