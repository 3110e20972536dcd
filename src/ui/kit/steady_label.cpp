#include "ui/kit/steady_label.h"

#include <QEvent>

SteadyLabel::SteadyLabel(QWidget* parent) : SteadyLabel(QString(), parent) {}

SteadyLabel::SteadyLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    fit();
}

void SteadyLabel::setText(const QString& text) {
    if (text == this->text()) return;
    QLabel::setText(text);
    fit();
}

void SteadyLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
            fit();
            break;
        default:
            break;
    }
}

void SteadyLabel::keepRoomFor(const QStringList& texts) {
    m_room = texts;
    fit();
}

QSize SteadyLabel::sizeOf(const QString& text) const {
    // QLabel::sizeHint() is never below the minimum size, so it cannot say
    // that a shorter text needs less: the text is measured as QLabel does.
    const int flags = static_cast<int>(alignment()) | Qt::TextSingleLine | Qt::TextExpandTabs;
    const QRect bounds = fontMetrics().boundingRect(0, 0, 2000, 2000, flags, text);
    const QMargins margins = contentsMargins();
    const int extra = 2 * margin();
    return {bounds.width() + margins.left() + margins.right() + extra,
            bounds.height() + margins.top() + margins.bottom() + extra};
}

void SteadyLabel::fit() {
    // With equal minimum and maximum sizes a new text asks no layout for room;
    // a new size is set as a new fixed size, which does.
    QSize size = sizeOf(text());
    for (const QString& text : m_room) size = size.expandedTo(sizeOf(text));
    if (minimumSize() != size || maximumSize() != size) setFixedSize(size);
}
