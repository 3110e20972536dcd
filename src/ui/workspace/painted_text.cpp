/*
 * Lays out and paints either one word-wrapped text or a set of capsule badges that wrap into rows,
 * all in one font. badgeLayout is the single source of badge positions: heightForWidth, sizeHint,
 * minimumSizeHint and paintEvent all derive from it, so sizing and drawing agree at any width. The
 * text shape measures its height for a width with the same flags it paints with, through Qt's font
 * metrics.
 */
#include "ui/workspace/painted_text.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/shapes.h"

namespace {

constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
constexpr qreal kBadgeSpacing = 8;
constexpr qreal kBadgePadX = 8;
constexpr qreal kBadgePadY = 4;

}  // namespace

PaintedText::PaintedText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : PaintedText({{text, color}}, font, false, parent) {}

PaintedText* PaintedText::badges(std::vector<Piece> pieces, const QFont& font, QWidget* parent) {
    return new PaintedText(std::move(pieces), font, true, parent);
}

PaintedText::PaintedText(std::vector<Piece> pieces, const QFont& font, bool isBadges, QWidget* parent)
    : QWidget(parent), m_pieces(std::move(pieces)), m_font(font), m_isBadges(isBadges) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height for width lets a layout give wrapped text and wrapped badge rows the height they need
    // at the width it grants.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    QStringList texts;
    for (const Piece& piece : m_pieces) texts << piece.text;
    // Accessibility tools get all pieces, joined by commas.
    setAccessibleName(texts.join(QStringLiteral(", ")));
}

QSizeF PaintedText::badgeSize(const Piece& piece) const {
    const QFontMetricsF metrics(m_font);
    // Rounded up to whole pixels: a text 53.4 wide gives 53.4 + 16 = 69.4, which becomes 70.
    return {std::ceil(metrics.horizontalAdvance(piece.text) + 2 * kBadgePadX),
            std::ceil(metrics.height() + 2 * kBadgePadY)};
}

std::vector<QRectF> PaintedText::badgeLayout(qreal width) const {
    std::vector<QRectF> out;
    if (!m_isBadges) return out;
    QPointF at(0, 0);
    qreal lineHeight = 0;
    for (const Piece& piece : m_pieces) {
        const QSizeF size = badgeSize(piece);
        // A badge moves to a new row only when its row already holds one, so a badge wider than
        // the width sits alone on its row. Rows are 4 apart, half the horizontal spacing.
        if (at.x() > 0 && at.x() + size.width() > width)
            at = QPointF(0, at.y() + lineHeight + kBadgeSpacing / 2);
        out.emplace_back(at, size);
        at.rx() += size.width() + kBadgeSpacing;
        // All badges share the font, so the last badge's height is the row height.
        lineHeight = size.height();
    }
    return out;
}

int PaintedText::heightForWidth(int width) const {
    if (m_isBadges) {
        const auto rects = badgeLayout(width);
        // The last badge sits on the lowest row, so its bottom is the total height.
        return rects.empty() ? 0 : static_cast<int>(std::ceil(rects.back().bottom()));
    }
    // A box 100000 tall leaves the height free, and the width is kept at 1 or more.
    return QFontMetrics(m_font)
        .boundingRect(QRect(0, 0, std::max(width, 1), 100000), kTextFlags, m_pieces.front().text)
        .height();
}

QSize PaintedText::sizeHint() const {
    if (m_isBadges) {
        // A width of 1e9 puts every badge on one row, so the last badge's right edge is the
        // natural width.
        const auto rects = badgeLayout(1e9);
        if (rects.empty()) return {0, 0};
        return {static_cast<int>(std::ceil(rects.back().right())),
                static_cast<int>(std::ceil(rects.back().bottom()))};
    }
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(m_pieces.front().text) + 1, metrics.height()};
}

QSize PaintedText::minimumSizeHint() const {
    if (m_isBadges) {
        qreal widest = 0;
        // The narrowest width that still fits the widest badge on a row of its own.
        for (const Piece& piece : m_pieces) widest = std::max(widest, badgeSize(piece).width());
        return {static_cast<int>(widest), heightForWidth(static_cast<int>(widest))};
    }
    // A text may shrink to about eight average characters and wrap further.
    return {QFontMetrics(m_font).averageCharWidth() * 8, QFontMetrics(m_font).height()};
}

void PaintedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(m_font);
    if (!m_isBadges) {
        painter.setPen(m_pieces.front().color);
        painter.drawText(rect(), kTextFlags, m_pieces.front().text);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Laid out at the current width, so the badges fall on the rows heightForWidth reported; rect
    // i belongs to piece i.
    const auto rects = badgeLayout(width());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Piece& piece = m_pieces[i];
        // Each capsule is filled with its piece's colour at 0.18 opacity, and the text is drawn
        // over it in the full colour.
        painter.fillPath(Shapes::capsule(rects[i]), Color::withOpacity(piece.color, 0.18));
        painter.setPen(piece.color);
        painter.drawText(rects[i], Qt::AlignCenter, piece.text);
    }
}
