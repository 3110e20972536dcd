/*
 * Paints one grid cell from a GridCellLook in layers, back to front: the stack's second card, the
 * precomposed thumbnail square or an empty panel square, the pick bar, the corner issue dot and
 * badge, the colour dot, the ring, and then the caption. composeSquare builds the rounded
 * thumbnail pixmap that the look carries. Rings, fills and the stack card come from a small pixmap
 * cache keyed by kind and device-pixel size. issueDotRect and colorDotRect share the placement
 * arithmetic used here, so the areas they report match what is drawn.
 */
#include "ui/culling/grid_cell_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "ui/kit/color.h"
#include "ui/kit/icons.h"
#include "ui/kit/image_placement.h"
#include "ui/kit/shapes.h"
#include "ui/kit/spinner.h"
#include "ui/kit/system_color.h"
#include "ui/kit/theme.h"

namespace {

constexpr qreal kRadius = 8;
constexpr qreal kSelectedRing = 2;  // the selection ring's width
constexpr qreal kPickBarGap = 2;    // between the ring and the pick bar inside it
// The stack card is drawn this far right and up from the square, into the room GridGeometry keeps
// above the square when it reserves stack room.
constexpr qreal kStackShift = 5;
constexpr qreal kCornerInset = 7;
constexpr qreal kDot = 10;
constexpr qreal kSpinner = 10;
constexpr qreal kBadgeMinimum = 20;
constexpr qreal kBadgePadding = 6;
constexpr qreal kCornerSpacing = 6;
constexpr qreal kColorDot = 11;
constexpr qreal kRejectedOpacity = 0.28;

QFont badgeFont() {
    return Theme::font(11, FontWeight::bold);
}

QString badgeText(const PhotoGroup& stack) {
    return QString::number(stack.photoIDs.size());
}

// At least 20 wide and always 20 tall. Longer counts widen it by their text plus 6 on each side,
// so a count whose text is 14 wide gives a badge 26 wide.
QSizeF badgeSize(const PhotoGroup& stack) {
    const qreal text = QFontMetricsF(badgeFont()).horizontalAdvance(badgeText(stack));
    return {std::max(kBadgeMinimum, text + 2 * kBadgePadding), kBadgeMinimum};
}

bool hasIssueMark(const GridCellLook& look) {
    return look.issueDot != GridCellPresenter::IssueDot::none;
}

// Strokes a rounded outline that stays within rect: the rect is inset for the pen width and the
// radius shrinks by half that width, never below zero, so the ring follows the cell's rounded
// corner instead of spilling over its edge.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width) {
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(
        Shapes::continuousRect(Shapes::insetForStroke(rect, width), std::max(0.0, radius - width / 2)));
}

// Rounded shapes of one cell size, drawn once and kept: antialiased paths
// cost far more than the pixmaps made of them. Main thread.
enum class Chrome { fill, hairlineRing, selectedRing, stackCard };

// Looks the pixmap up by kind and side in device pixels, so a 150 side at ratio 2 is keyed as 300
// pixels. The returned reference points into the vector and holds only until a later call adds or
// clears entries, so it is drawn at once.
const QPixmap& chrome(Chrome kind, qreal side, qreal ratio) {
    struct Key {
        Chrome kind;
        int pixels;
        bool operator==(const Key&) const = default;
    };
    static std::vector<std::pair<Key, QPixmap>> cache;
    const Key key{kind, static_cast<int>(std::round(side * ratio))};
    for (const auto& [k, pixmap] : cache)
        if (k == key) return pixmap;
    // Every entry is dropped, not just the oldest, which keeps the linear search short; the sizes
    // still in use are drawn again on their next request.
    if (cache.size() >= 16) cache.clear();  // a few sizes at a time: the slider moved on
    QPixmap pixmap(key.pixels, key.pixels);
    // With the ratio set, the painting below works in points: the square spans side points over
    // all its device pixels.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, side, side);
    switch (kind) {
        case Chrome::fill:
            painter.fillPath(Shapes::continuousRect(square, kRadius), Color::panelRaised());
            break;
        case Chrome::hairlineRing:
            strokeInside(painter, square, kRadius, Color::hairline(), 1);
            break;
        case Chrome::selectedRing:
            strokeInside(painter, square, kRadius, Color::brandGold(), kSelectedRing);
            break;
        case Chrome::stackCard:
            painter.fillPath(Shapes::continuousRect(square, kRadius), Color::panelRaised());
            strokeInside(painter, square, kRadius, Color::hairline(), 1);
            break;
    }
    painter.end();
    cache.emplace_back(key, pixmap);
    return cache.back().second;
}

void drawChrome(QPainter& painter, const QRectF& square, Chrome kind) {
    painter.drawPixmap(square.topLeft(), chrome(kind, square.width(), painter.device()->devicePixelRatioF()));
}

// The square on whole device pixels, so that its pixmaps are copied, not resampled.
QRectF snapped(const QRectF& square, qreal ratio) {
    // Rounds each edge to the device-pixel grid: at ratio 2, a left of 10.3 becomes 10.5. The
    // height is taken from the width so the result stays square.
    const auto snap = [ratio](qreal v) { return std::round(v * ratio) / ratio; };
    return {snap(square.left()), snap(square.top()), snap(square.width()), snap(square.width())};
}

void paintCorner(QPainter& painter, const QRectF& square, const GridCellLook& look) {
    // When there is a stack badge, the dot sits to its left; see issueDotRect.
    const QRectF dot = GridCellPainter::issueDotRect(square, look);
    switch (look.issueDot) {
        case GridCellPresenter::IssueDot::none:
            break;
        case GridCellPresenter::IssueDot::spinner:
            Spinner::paint(painter, dot, look.spinnerPhase, Color::textSecondary());
            break;
        case GridCellPresenter::IssueDot::warn:
        case GridCellPresenter::IssueDot::bad: {
            const QColor& fill =
                look.issueDot == GridCellPresenter::IssueDot::bad ? Color::bad() : Color::warn();
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawEllipse(dot);
            painter.setPen(QPen(Color::black(0.45), 1));
            painter.setBrush(Qt::NoBrush);
            // The 1-pixel outline is inset by half a pixel so the pen stays inside the fill.
            painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
            break;
        }
    }
    if (!look.stack) return;
    const QSizeF size = badgeSize(*look.stack);
    // The badge hugs the top right corner, kCornerInset in from both edges.
    const QRectF badge(square.right() - kCornerInset - size.width(), square.top() + kCornerInset,
                       size.width(), size.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::black(0.7));
    painter.drawPath(Shapes::continuousRect(badge, 5));
    painter.setFont(badgeFont());
    painter.setPen(Color::white());
    painter.drawText(badge, Qt::AlignCenter, badgeText(*look.stack));
}

void paintColorDot(QPainter& painter, const QRectF& square, ColorLabel label) {
    const QRectF dot = GridCellPainter::colorDotRect(square);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SystemColor::forLabel(label));
    painter.drawEllipse(dot);
    painter.setPen(QPen(Color::black(0.4), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
}

void paintCaption(QPainter& painter, const QRectF& caption, const GridCellLook& look) {
    const PhotoItem& item = *look.item;
    qreal starsWidth = 0;
    QString stars;
    if (item.rating > 0) {
        // At most five stars are drawn, one character per rating point.
        stars = QString(static_cast<int>(std::min<std::int64_t>(item.rating, 5)), QChar(0x2605));
        const QFont small = Theme::font(TextStyle::caption2);
        starsWidth = QFontMetricsF(small).horizontalAdvance(stars);
        painter.setFont(small);
        painter.setPen(Color::brandGold());
        painter.drawText(QRectF(caption.right() - starsWidth, caption.top(), starsWidth, caption.height()),
                         Qt::AlignRight | Qt::AlignVCenter, stars);
    }
    const QFont font = Theme::font(TextStyle::caption);
    // The name gets what the stars leave, less a gap of 4: a 150-wide caption with 30 of stars
    // leaves 116 for the elided name.
    const qreal room = caption.width() - (starsWidth > 0 ? starsWidth + 4 : 0);
    const QString text = QFontMetricsF(font).elidedText(look.caption, Qt::ElideRight, std::max(0.0, room));
    painter.setFont(font);
    painter.setPen(look.isSelected ? Color::textPrimary() : Color::textSecondary());
    painter.drawText(QRectF(caption.left(), caption.top(), room, caption.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace

// A side that rounds to no device pixels yields a null pixmap, which paint draws as the empty
// panel square. The image is scaled once to the exact pixel size ImagePlacement gives, at least 1
// by 1, then tagged with the ratio so it is drawn centred in points. The rounded clip, set first,
// trims every later layer, including the veil and the cross.
QPixmap GridCellPainter::composeSquare(const QImage& thumbnail, qreal side, qreal ratio, bool rejected) {
    const int pixels = static_cast<int>(std::round(side * ratio));
    if (pixels <= 0) return {};
    QPixmap square(pixels, pixels);
    square.setDevicePixelRatio(ratio);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, side, side);
    painter.setClipPath(Shapes::continuousRect(box, kRadius));
    painter.fillRect(box, Color::panelRaised());
    const QSizeF fit = ImagePlacement::size(thumbnail.size(), QSizeF(pixels, pixels));
    if (!fit.isEmpty()) {
        const QSize target(std::max(1, static_cast<int>(std::round(fit.width()))),
                           std::max(1, static_cast<int>(std::round(fit.height()))));
        QImage scaled = thumbnail.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        const QSizeF size = scaled.deviceIndependentSize();
        painter.setOpacity(rejected ? kRejectedOpacity : 1.0);
        painter.drawImage(QPointF((side - size.width()) / 2, (side - size.height()) / 2), scaled);
        painter.setOpacity(1.0);
    }
    if (rejected) {
        // The cross is drawn after the opacity is restored, so it keeps its own 70% white over the
        // faded image.
        const qreal glyph = Icons::sideForTextSize(20);
        Icons::paint(painter, QRectF((side - glyph) / 2, (side - glyph) / 2, glyph, glyph),
                     QStringLiteral("xmark"), Color::white(0.7));
    }
    painter.end();
    return square;
}

QRectF GridCellPainter::issueDotRect(const QRectF& square, const GridCellLook& look) {
    // The row of corner marks is as tall as the taller of the dot and the badge, and the dot is
    // centred in it. With a 26-wide badge on a square whose right edge is 200, the dot's right
    // edge is 200 - 7 - 26 - 6 = 161 and its top is 7 + 5 below the square's top.
    const qreal side = look.issueDot == GridCellPresenter::IssueDot::spinner ? kSpinner : kDot;
    qreal right = square.right() - kCornerInset;
    qreal rowHeight = side;
    if (look.stack) {
        const QSizeF badge = badgeSize(*look.stack);
        right -= badge.width() + kCornerSpacing;
        rowHeight = std::max(rowHeight, badge.height());
    }
    const qreal top = square.top() + kCornerInset + (rowHeight - side) / 2;
    return {right - side, top, side, side};
}

QRectF GridCellPainter::colorDotRect(const QRectF& square) {
    return {square.right() - kCornerInset - kColorDot, square.bottom() - kCornerInset - kColorDot, kColorDot,
            kColorDot};
}

void GridCellPainter::paint(QPainter& painter, const QRectF& cellSquare, const QRectF& caption,
                            const GridCellLook& look) {
    // A look without an item draws nothing. save and restore leave the caller's painter state as
    // it was.
    if (!look.item) return;
    const QRectF square = snapped(cellSquare, painter.device()->devicePixelRatioF());
    const PhotoItem& item = *look.item;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The card is drawn before the square, so only its top and right edges show.
    if (look.stack) drawChrome(painter, square.translated(kStackShift, -kStackShift), Chrome::stackCard);
    if (look.square.isNull())
        drawChrome(painter, square, Chrome::fill);
    else
        painter.drawPixmap(square.topLeft(), look.square);
    if (item.isPicked) {
        // Inside the selection ring, with a gap, so that the ring does not swallow it.
        const qreal top = square.top() + (look.isSelected ? kSelectedRing + kPickBarGap : 0);
        // The bar is 3 tall and inset 10 from each side. When the cell is selected, it moves down
        // 4.
        painter.fillRect(QRectF(square.left() + 10, top, square.width() - 20, 3), Color::brandGold());
    }
    if (hasIssueMark(look) || look.stack) paintCorner(painter, square, look);
    if (item.colorLabel) paintColorDot(painter, square, *item.colorLabel);
    // Drawn over every other mark of the square, so neither the thumbnail nor the pick bar hides
    // its edge.
    drawChrome(painter, square, look.isSelected ? Chrome::selectedRing : Chrome::hairlineRing);
    paintCaption(painter, caption, look);
    painter.restore();
}
