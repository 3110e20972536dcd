/*
 * Draws and hit-tests a row of five star glyphs laid out by one rule: a glyph box of 1.15 × size,
 * with kSpacing between boxes. paint(), starAt() and sizeFor() are static and share that rule, so
 * delegates and this widget agree. The widget centres the row via origin() and turns a left click
 * released on a star into onSet(star), with a per-star tooltip while it is an input.
 */
#include "ui/kit/rating_stars.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/icons.h"
#include "ui/kit/system_color.h"

namespace {

constexpr int kStars = 5;
constexpr qreal kSpacing = 1;

qreal glyphSide(qreal size) {
    // The glyph box is larger than the text size: at size 12 it is 13.8, so the row is 5 × 13.8 +
    // 4 = 73 wide.
    return size * 1.15;
}

}  // namespace

RatingStars::RatingStars(int rating, qreal size, OnSet onSet, QWidget* parent)
    : QWidget(parent), m_rating(rating), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOnSet(std::move(onSet));
    setAccessibleName(accessibleLabel(m_rating));
}

void RatingStars::setRating(int rating) {
    if (rating == m_rating) return;
    m_rating = rating;
    setAccessibleName(accessibleLabel(m_rating));
    update();
}

void RatingStars::setOnSet(OnSet onSet) {
    m_onSet = std::move(onSet);
    // The cursor shows whether clicks do anything.
    setCursor(m_onSet ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSizeF RatingStars::sizeFor(qreal size) {
    const qreal side = glyphSide(size);
    return {kStars * side + (kStars - 1) * kSpacing, side};
}

QSize RatingStars::sizeHint() const {
    const QSizeF size = sizeFor(m_size);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

int RatingStars::litCount(int rating) {
    return std::clamp(rating, 0, kStars);
}

void RatingStars::paint(QPainter& painter, const QPointF& topLeft, int rating, qreal size) {
    const qreal side = glyphSide(size);
    const int lit = litCount(rating);
    const QColor unlit = Color::withOpacity(SystemColor::secondary(), 0.45);
    for (int n = 1; n <= kStars; ++n) {
        const QRectF box(topLeft.x() + (n - 1) * (side + kSpacing), topLeft.y(), side, side);
        if (n <= lit)
            Icons::paint(painter, box, QStringLiteral("star.fill"), Color::brandGold());
        else
            Icons::paint(painter, box, QStringLiteral("star"), unlit);
    }
}

int RatingStars::starAt(const QPointF& point, qreal size) {
    const QSizeF row = sizeFor(size);
    if (point.x() < 0 || point.y() < 0 || point.x() >= row.width() || point.y() >= row.height()) return 0;
    // Each step is a glyph plus its gap: at size 12 the step is 14.8, so x = 30 gives 30 / 14.8 →
    // 2, plus 1 = star 3.
    const int star = static_cast<int>(point.x() / (glyphSide(size) + kSpacing)) + 1;
    return std::clamp(star, 1, kStars);
}

QString RatingStars::accessibleLabel(int rating) {
    // Any other rating, even one outside 1…5, is labelled with its own number, not with the lit
    // count.
    if (rating == 0) return QStringLiteral("Sem estrelas");
    return QString::number(rating) + QStringLiteral(" estrela(s)");
}

QString RatingStars::starToolTip(int star) {
    return QString::number(star) + QStringLiteral(" estrela(s) — tecla ") + QString::number(star);
}

QPointF RatingStars::origin() const {
    const QSizeF row = sizeFor(m_size);
    // Centres the row in the widget; every hit test subtracts this origin before calling starAt().
    return {(width() - row.width()) / 2, (height() - row.height()) / 2};
}

void RatingStars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, origin(), m_rating, m_size);
}

// Only presses that land on a star are taken; presses elsewhere pass on to the parent.
void RatingStars::mousePressEvent(QMouseEvent* event) {
    // Taking the press makes this row receive the release.
    if (m_onSet && event->button() == Qt::LeftButton && starAt(event->position() - origin(), m_size) != 0)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void RatingStars::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_onSet || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const int star = starAt(event->position() - origin(), m_size);
    if (star == 0) return QWidget::mouseReleaseEvent(event);
    event->accept();
    // onSet gets the star even when it equals the rating; the shown rating stays until the caller
    // calls setRating().
    m_onSet(star);
}

bool RatingStars::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int star = m_onSet ? starAt(QPointF(help->pos()) - origin(), m_size) : 0;
        // With no onSet or no star under the cursor, any shown tooltip is hidden. Returning true
        // in both cases keeps QWidget::event from showing the widget's own toolTip.
        if (star == 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), starToolTip(star), this);
        }
        return true;
    }
    return QWidget::event(event);
}
