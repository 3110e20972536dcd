/*
 * Sizes and paints a translucent rounded card of text pieces, each with its own font and colour,
 * in one row or one column. setPieces stores new pieces only when they differ, then renews the
 * accessible name and resizes the card to its hint. sizeHint and paintEvent walk the pieces with
 * the same font metrics, padding and spacing, so the drawn text stays inside the hinted size.
 */
#include "ui/workspace/loupe_card.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/shapes.h"

LoupeCard::LoupeCard(Layout layout, QSizeF padding, qreal spacing, QWidget* parent)
    : QWidget(parent), m_layout(layout), m_padding(padding), m_spacing(spacing) {
    // Mouse events pass through to the widget beneath, so the card never blocks clicks on the
    // photo.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LoupeCard::setPieces(std::vector<Piece> pieces) {
    // Equal pieces return early, sparing a relayout and repaint on every identical update.
    if (pieces == m_pieces) return;
    m_pieces = std::move(pieces);
    setAccessibleName(text());
    updateGeometry();
    // Resizes the card to its new hint at once.
    adjustSize();
    update();
}

QString LoupeCard::text() const {
    QStringList texts;
    for (const Piece& p : m_pieces) texts << p.text;
    return texts.join(QStringLiteral(" | "));
}

QSize LoupeCard::sizeHint() const {
    qreal w = 0;
    qreal h = 0;
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        const QFontMetricsF metrics(m_pieces[i].font);
        const qreal pw = metrics.horizontalAdvance(m_pieces[i].text);
        const qreal ph = metrics.height();
        // Spacing goes only between pieces: widths 40, 30 and 20 with spacing 6 in a row give w =
        // 40+6+30+6+20 = 102.
        const qreal gap = i == 0 ? 0 : m_spacing;
        if (m_layout == Layout::row) {
            w += gap + pw;
            h = std::max(h, ph);
        } else {
            w = std::max(w, pw);
            h += gap + ph;
        }
    }
    // Rounds the fractional metrics up so the last glyph is not cut by the integer size.
    return {static_cast<int>(std::ceil(w + 2 * m_padding.width())),
            static_cast<int>(std::ceil(h + 2 * m_padding.height()))};
}

void LoupeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillPath(Shapes::continuousRect(QRectF(rect()), 8), Color::black(0.55));

    // Rows share one centre line; columns are leading-aligned.
    qreal rowHeight = 0;
    for (const Piece& p : m_pieces) rowHeight = std::max(rowHeight, QFontMetricsF(p.font).height());
    QPointF at(m_padding.width(), m_padding.height());
    for (const Piece& p : m_pieces) {
        const QFontMetricsF metrics(p.font);
        painter.setFont(p.font);
        painter.setPen(p.color);
        if (m_layout == Layout::row) {
            // Centres each piece in the tallest piece's height, so a smaller font shares the
            // centre line of a larger one.
            const qreal top = at.y() + (rowHeight - metrics.height()) / 2;
            painter.drawText(QPointF(at.x(), top + metrics.ascent()), p.text);
            at.rx() += metrics.horizontalAdvance(p.text) + m_spacing;
        } else {
            painter.drawText(QPointF(at.x(), at.y() + metrics.ascent()), p.text);
            at.ry() += metrics.height() + m_spacing;
        }
    }
}
