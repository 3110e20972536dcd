/*
 * Turns a photo's marks into a MarksBadgeContent, then lays out the flag, stars and colour-label
 * dot left to right with layoutOf. sizeFor, paint, paintEvent and the tooltip handler all use
 * layoutOf, so drawing and hit-testing agree. The widget centres the row inside itself, and the
 * tooltip handler subtracts the same offset to find the element under the pointer.
 */
#include "ui/kit/marks_badge.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "ui/kit/color.h"
#include "ui/kit/color_label_dot.h"
#include "ui/kit/icons.h"
#include "ui/kit/rating_stars.h"
#include "ui/kit/system_color.h"

namespace {

constexpr qreal kTextSize = 13;
constexpr qreal kSpacing = 4;
constexpr qreal kStarSize = 9;
constexpr qreal kDotSize = 9;

qreal flagSide() {
    return Icons::sideForTextSize(kTextSize);
}

// Where each present element lies, left to right, centred on one line.
struct Layout {
    // An element that is absent keeps a null rect, and later steps test for that to skip it.
    QRectF flag, stars, label;
    QSizeF size;
};

Layout layoutOf(const MarksBadgeContent& content) {
    Layout layout;
    qreal x = 0;
    qreal rowHeight = 0;
    // place puts each element after the previous one, with a 4 px gap before every element but the
    // first, and records the tallest height.
    auto place = [&](QRectF& slot, QSizeF size) {
        if (x > 0) x += kSpacing;
        slot = QRectF(x, 0, size.width(), size.height());
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    };
    if (content.flag != MarksBadgeContent::Flag::none) place(layout.flag, {flagSide(), flagSide()});
    if (content.stars > 0) place(layout.stars, RatingStars::sizeFor(kStarSize));
    if (content.label) place(layout.label, {kDotSize, kDotSize});
    for (QRectF* slot : {&layout.flag, &layout.stars, &layout.label})
        if (!slot->isNull()) slot->moveTop((rowHeight - slot->height()) / 2);
    // x is the total width, so a badge with nothing to show is 0 × 0.
    layout.size = QSizeF(x, rowHeight);
    return layout;
}

}  // namespace

MarksBadgeContent MarksBadgeContent::of(const PhotoItem& item) {
    MarksBadgeContent content;
    // A rejection takes precedence over a pick when both are set.
    content.flag = item.isRejected ? Flag::rejected : item.isPicked ? Flag::picked : Flag::none;
    // Ratings below 1 show no stars and ratings above 5 show five, so a rating of 7 gives 5.
    content.stars = item.rating >= 1 ? static_cast<int>(std::min<std::int64_t>(item.rating, 5)) : 0;
    content.label = item.colorLabel;
    return content;
}

MarksBadge::MarksBadge(const PhotoItem& item, QWidget* parent)
    : QWidget(parent), m_content(MarksBadgeContent::of(item)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MarksBadge::setItem(const PhotoItem& item) {
    const MarksBadgeContent content = MarksBadgeContent::of(item);
    // Equal content leaves the geometry and painting alone; any change may alter the size.
    if (content == m_content) return;
    m_content = content;
    updateGeometry();
    update();
}

QSizeF MarksBadge::sizeFor(const MarksBadgeContent& content) {
    return layoutOf(content).size;
}

QSize MarksBadge::sizeHint() const {
    const QSizeF size = sizeFor(m_content);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QString MarksBadge::flagToolTip(MarksBadgeContent::Flag flag) {
    switch (flag) {
        case MarksBadgeContent::Flag::rejected:
            return QStringLiteral("Rejeitada (X)");
        case MarksBadgeContent::Flag::picked:
            return QStringLiteral("Pré-seleção (P)");
        case MarksBadgeContent::Flag::none:
            break;
    }
    return {};
}

// Every slot is shifted by topLeft, so a delegate can draw the badge anywhere.
void MarksBadge::paint(QPainter& painter, const QPointF& topLeft, const MarksBadgeContent& content) {
    const Layout layout = layoutOf(content);
    if (content.flag == MarksBadgeContent::Flag::rejected)
        Icons::paintPalette(painter, layout.flag.translated(topLeft), QStringLiteral("xmark.circle.fill"),
                            Color::white(), SystemColor::red());
    else if (content.flag == MarksBadgeContent::Flag::picked)
        Icons::paintPalette(painter, layout.flag.translated(topLeft), QStringLiteral("checkmark.circle.fill"),
                            Color::white(), Color::brandGold());
    if (content.stars > 0)
        RatingStars::paint(painter, layout.stars.translated(topLeft).topLeft(), content.stars, kStarSize);
    if (content.label) ColorLabelDot::paint(painter, layout.label.translated(topLeft), *content.label);
}

void MarksBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF size = sizeFor(m_content);
    // Centres the row in the widget, using the same offset that the tooltip handler subtracts.
    paint(painter, QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), m_content);
}

bool MarksBadge::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const Layout layout = layoutOf(m_content);
        const QSizeF size = layout.size;
        const QPointF at =
            QPointF(help->pos()) - QPointF((width() - size.width()) / 2, (height() - size.height()) / 2);
        QString tip;
        // Only the flag and the label have tooltips. Without a flag, flagToolTip returns an empty
        // tip.
        if (layout.flag.contains(at))
            tip = flagToolTip(m_content.flag);
        else if (m_content.label && layout.label.contains(at))
            tip = ColorLabelDot::toolTipText(*m_content.label);
        // When there is no tip, any tooltip already showing is hidden and the event is marked
        // ignored.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        // Returning true in both cases keeps QWidget::event from handling the tooltip event as
        // well.
        return true;
    }
    return QWidget::event(event);
}
