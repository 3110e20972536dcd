/*
 * Sizes and paints the group-note capsule from left to right: a coloured dot, the note text in the
 * callout medium font and a key cap for C. sizeHint and paintEvent add the same pieces in the same
 * order with the same constants, so the content fits the hinted width exactly. setNote acts only
 * when the note or the key-photo flag differs, and then resizes the widget to its hint.
 */
#include "ui/workspace/loupe_group_note.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/key_cap.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"
#include "ui/workspace/loupe_presenter.h"

namespace {

constexpr qreal kDot = 8;
constexpr qreal kSpacing = 8;
constexpr qreal kPadX = 14;
constexpr qreal kPadY = 8;
// The cap's label; sizeHint and paintEvent both measure and paint this one string.
const QString kKey = QStringLiteral("C");

QFont noteFont() {
    return Theme::font(TextStyle::callout, FontWeight::medium);
}

}  // namespace

LoupeGroupNote::LoupeGroupNote(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to the photo beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LoupeGroupNote::setNote(const QString& note, bool isKeyPhoto) {
    if (note == m_note && isKeyPhoto == m_isKeyPhoto) return;
    m_note = note;
    m_isKeyPhoto = isKeyPhoto;
    setAccessibleName(note);
    updateGeometry();
    adjustSize();
    update();
}

QSize LoupeGroupNote::sizeHint() const {
    const QFontMetricsF metrics(noteFont());
    const QSizeF key = KeyCap::sizeFor(kKey);
    // Dot, gap, text, gap, cap, and padding on both sides: text 100 and cap 20 wide give
    // 8+8+100+8+20+28 = 172.
    const qreal w = kDot + kSpacing + metrics.horizontalAdvance(m_note) + kSpacing + key.width() + 2 * kPadX;
    // The tallest of the dot, the text and the cap, plus the vertical padding.
    const qreal h = std::max({kDot, metrics.height(), key.height()}) + 2 * kPadY;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void LoupeGroupNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.fillPath(Shapes::capsule(area), Color::black(0.6));
    painter.setPen(QPen(Color::withOpacity(Color::brandGold(), 0.35), 1));
    // Inset by one so the 1-pixel gold border stays inside the capsule's fill.
    painter.drawPath(Shapes::capsule(Shapes::insetForStroke(area, 1)));

    const qreal midY = area.center().y();
    qreal x = kPadX;
    painter.setPen(Qt::NoPen);
    painter.setBrush(LoupePresenter::groupNoteDot(m_isKeyPhoto));
    painter.drawEllipse(QRectF(x, midY - kDot / 2, kDot, kDot));
    x += kDot + kSpacing;

    const QFontMetricsF metrics(noteFont());
    painter.setFont(noteFont());
    painter.setPen(Color::white());
    // The baseline is placed so the text's full height is centred on midY.
    painter.drawText(QPointF(x, midY - metrics.height() / 2 + metrics.ascent()), m_note);
    x += metrics.horizontalAdvance(m_note) + kSpacing;

    // The cap's faint tile is made for dark panels: over a bright photo the
    // capsule lets light through, so the cap gets a dark base of its own.
    const QSizeF key = KeyCap::sizeFor(kKey);
    const QRectF cap(x, midY - key.height() / 2, key.width(), key.height());
    painter.fillPath(Shapes::continuousRect(cap, 4), Color::black(0.55));
    KeyCap::paint(painter, cap, kKey);
}
