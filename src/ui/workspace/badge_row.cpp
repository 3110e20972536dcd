/*
 * Lays the badges out left to right, wrapping to a new line when the next badge would pass the
 * given width, and paints each one as a tinted capsule with its title centred. layoutFor is the
 * only place positions are worked out: heightForWidth, sizeHint and paintEvent all call it, so the
 * reported size and the drawing agree. Each badge's size comes from the caption font's metrics
 * plus padding, rounded up.
 */
#include "ui/workspace/badge_row.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"

namespace {

constexpr qreal kSpacing = 8;
constexpr qreal kPadX = 8;
constexpr qreal kPadY = 4;

QFont badgeFont() {
    return Theme::font(TextStyle::caption, FontWeight::semibold);
}

}  // namespace

BadgeRow::BadgeRow(std::vector<AnalysisPresenter::Badge> badges, QWidget* parent)
    : QWidget(parent), m_badges(std::move(badges)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    QStringList titles;
    for (const auto& b : m_badges) titles << b.title;
    setAccessibleName(titles.join(QStringLiteral(", ")));
}

QSizeF BadgeRow::badgeSize(const AnalysisPresenter::Badge& badge) const {
    const QFontMetricsF metrics(badgeFont());
    return {std::ceil(metrics.horizontalAdvance(badge.title) + 2 * kPadX),
            std::ceil(metrics.height() + 2 * kPadY)};
}

std::vector<QRectF> BadgeRow::layoutFor(qreal width) const {
    std::vector<QRectF> out;
    QPointF at(0, 0);
    qreal lineHeight = 0;
    for (const auto& badge : m_badges) {
        const QSizeF size = badgeSize(badge);
        // A badge wraps only when it is not already first on its line, so a badge wider than
        // `width` sits alone on a line instead of pushing empty lines. The new line starts
        // lineHeight + 4 below. Example: width 100 with badges 60 and 50 wide puts the first at x
        // 0 and the next at x 68; 68 + 50 = 118 > 100, so the second wraps to x 0.
        if (at.x() > 0 && at.x() + size.width() > width) at = QPointF(0, at.y() + lineHeight + kSpacing / 2);
        out.emplace_back(at, size);
        at.rx() += size.width() + kSpacing;
        // Every badge uses the same font and padding, so any badge's height serves as the line
        // height.
        lineHeight = size.height();
    }
    return out;
}

int BadgeRow::heightForWidth(int width) const {
    const auto rects = layoutFor(width);
    // The last rect lies on the lowest line, so its bottom is the row's height.
    return rects.empty() ? 0 : static_cast<int>(std::ceil(rects.back().bottom()));
}

QSize BadgeRow::sizeHint() const {
    // A width of 1e9 never wraps, so the hint is the single-line size.
    const auto rects = layoutFor(1e9);
    if (rects.empty()) return {0, 0};
    return {static_cast<int>(std::ceil(rects.back().right())),
            static_cast<int>(std::ceil(rects.back().bottom()))};
}

QSize BadgeRow::minimumSizeHint() const {
    qreal widest = 0;
    for (const auto& badge : m_badges) widest = std::max(widest, badgeSize(badge).width());
    // The minimum width is the widest badge, so no badge is ever clipped; the height is the
    // wrapped height at that width.
    return {static_cast<int>(widest), heightForWidth(static_cast<int>(widest))};
}

void BadgeRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(badgeFont());
    const auto rects = layoutFor(width());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const auto& badge = m_badges[i];
        // layoutFor returns one rect per badge in the same order, so index i pairs each rect with
        // its badge.
        painter.fillPath(Shapes::capsule(rects[i]), Color::withOpacity(badge.color, 0.18));
        painter.setPen(badge.color);
        painter.drawText(rects[i], Qt::AlignCenter, badge.title);
    }
}
