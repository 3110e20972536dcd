/*
 * Builds the widgets that show one photo's verdict. LevelIcon draws a level's symbol on a tinted
 * disc, and ScoreRing draws the clamped score as an arc with the number in the middle. CheckRow
 * puts a LevelIcon, the check's id and its elided value on one line. VerdictSummary stacks the
 * ring and its texts over a column of CheckRows separated by Rules. VerdictSummary paints the
 * rounded box behind that column itself, from the column widget's geometry, so the column must
 * stay a direct child laid out in this widget's coordinates.
 */
#include "ui/kit/verdict_summary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/kit/color.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/icons.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"

namespace {

// Plain text, so ids, titles and summaries containing angle brackets are never read as rich text;
// the label is owned by the given parent.
QLabel* label(const QString& text, TextStyle style, TextTone tone, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(l, style);
    Theme::setTone(l, tone);
    return l;
}

// A one-pixel rule across the check list.
class Rule final : public QWidget {
  public:
    explicit Rule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

  protected:
    // The rule fills its whole one-pixel-high rect with the hairline colour; its width comes from
    // the layout it sits in.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Color::hairline()); }
};

}  // namespace

// ---- LevelIcon ----------------------------------------------------------------------

LevelIcon::LevelIcon(PhotoVerdict::Level level, QWidget* parent) : QWidget(parent), m_level(level) {
    // A fixed square keeps layouts from stretching the disc into an ellipse.
    setFixedSize(kSide, kSide);
}

void LevelIcon::paint(QPainter& painter, const QRectF& square, PhotoVerdict::Level level) {
    // The save/restore pair leaves a caller's painter unchanged after the pen, brush and
    // antialiasing changes, since this static paint can be called with any painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor& color = Color::forLevel(level);
    painter.setPen(Qt::NoPen);
    // The disc takes the level's colour at 16% opacity, and the symbol on top takes the full
    // colour.
    painter.setBrush(Color::withOpacity(color, 0.16));
    painter.drawEllipse(square);
    // The symbol's side is the icon size for text size 10, centred on the square whatever the
    // square's size; in a 20 × 20 square it is centred on (10, 10).
    const qreal side = Icons::sideForTextSize(10);
    Icons::paint(painter, QRectF(square.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                 symbol(level), color);
    painter.restore();
}

QString LevelIcon::symbol(PhotoVerdict::Level level) {
    switch (level) {
        case PhotoVerdict::Level::good:
            return QStringLiteral("checkmark");
        case PhotoVerdict::Level::warn:
            return QStringLiteral("exclamationmark");
        case PhotoVerdict::Level::bad:
            return QStringLiteral("xmark");
        case PhotoVerdict::Level::neutral:
            // Neutral leaves the switch and falls through to the shared "minus" return, which also
            // covers any value not listed.
            break;
    }
    return QStringLiteral("minus");
}

void LevelIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The widget's whole rect is the square, so the disc fills the fixed 20 × 20 widget.
    paint(painter, QRectF(rect()), m_level);
}

// ---- ScoreRing ----------------------------------------------------------------------

ScoreRing::ScoreRing(std::int64_t score, const QColor& color, QWidget* parent)
    : QWidget(parent), m_score(std::clamp<std::int64_t>(score, 0, 100)), m_color(color) {
    // The score was clamped in the initializer, so 130 shows as 100 and -5 as 0. The accessible
    // name below uses the clamped value too.
    setFixedSize(kSide, kSide);
    setAccessibleName(QString::number(m_score));
}

void ScoreRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = 5;
    // Each side is inset by half the pen width so the 5-pixel stroke stays inside the widget; in
    // 72 × 72 the circle is 67 × 67 from (2.5, 2.5).
    const QRectF circle = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    // The faint full track with flat caps is drawn first, and the score arc is drawn over it.
    painter.setPen(QPen(Color::white(0.08), line, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    // A score of 0 draws only the track.
    if (m_score > 0) {
        // Qt arc angles are in sixteenths of a degree, and the product is taken in 64-bit before
        // the cast; a score of 75 gives -(75 × 360 × 16 / 100) = -4320, which is 270° clockwise.
        painter.setPen(QPen(m_color, line, Qt::SolidLine, Qt::RoundCap));
        // From the top, clockwise: Qt's angles run counter-clockwise from three o'clock.
        painter.drawArc(circle, 90 * 16, -static_cast<int>(m_score * 360 * 16 / 100));
    }
    // The number is centred on the whole widget rather than the inset circle, in 24 semibold.
    QFont font = Theme::font(24, FontWeight::semibold);
    painter.setFont(font);
    painter.setPen(Color::textPrimary());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_score));
}

// ---- CheckRow -----------------------------------------------------------------------

CheckRow::CheckRow(const PhotoVerdict::Check& check, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    // Icon, id, stretch, value: the stretch takes the spare width, so the value sits against the
    // right margin.
    row->addWidget(new LevelIcon(check.level, this), 0, Qt::AlignVCenter);
    row->addWidget(label(check.id, TextStyle::callout, TextTone::primary, this), 0, Qt::AlignVCenter);
    row->addStretch(1);
    // One line that ends in "…" when the row leaves it too little room; the whole value in the tooltip.
    auto* value = new ElidedLabel(this);
    // The full text is what the label elides from, and the tooltip keeps the complete value
    // reachable.
    value->setFullText(check.value);
    value->setToolTip(check.value);
    // The value never gets squeezed below 24 pixels, however long the id is.
    value->setMinimumWidth(24);
    Theme::setTextStyle(value, TextStyle::callout);
    Theme::setTone(value, TextTone::secondary);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value, 0, Qt::AlignVCenter);
}

// ---- VerdictSummary -----------------------------------------------------------------

bool VerdictSummary::ruleAfter(const PhotoVerdict& verdict, std::size_t index) {
    // An index past the end, including any index into an empty list, gets no rule.
    if (index >= verdict.checks.size()) return false;
    // The test compares ids with the last check, so every check that shares the last one's id gets
    // no rule after it; with ids a, b, a, the only rule follows b.
    return verdict.checks[index].id != verdict.checks.back().id;
}

VerdictSummary::VerdictSummary(const PhotoVerdict& verdict, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    // The ring takes the colour of the verdict's overall level.
    head->addWidget(new ScoreRing(verdict.score, Color::forLevel(verdict.level), this), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    QLabel* title = label(verdict.title, TextStyle::title3, TextTone::primary, this);
    // The second call keeps title3 and overrides the weight to semibold; label() had already set
    // the style without a weight.
    Theme::setTextStyle(title, TextStyle::title3, FontWeight::semibold);
    // Word wrap lets long titles and summaries wrap inside the stretched text column instead of
    // widening the head.
    title->setWordWrap(true);
    QLabel* summary = label(verdict.summary, TextStyle::callout, TextTone::secondary, this);
    summary->setWordWrap(true);
    words->addWidget(title);
    words->addWidget(summary);
    head->addLayout(words, 1);
    column->addLayout(head);

    // Rows and rules share a zero-spacing layout, so each rule sits flush between two rows.
    m_checks = new QWidget(this);
    auto* list = new QVBoxLayout(m_checks);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (std::size_t i = 0; i < verdict.checks.size(); ++i) {
        list->addWidget(new CheckRow(verdict.checks[i], m_checks));
        if (ruleAfter(verdict, i)) list->addWidget(new Rule(m_checks));
    }
    // With no checks the list is hidden, and paintEvent then skips the box.
    m_checks->setVisible(!verdict.checks.empty());
    column->addWidget(m_checks);
}

void VerdictSummary::paintEvent(QPaintEvent*) {
    // Hidden checks mean no empty box is painted.
    if (!m_checks->isVisible()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The list is a direct child, so its geometry is already in this widget's coordinates.
    const QRectF box(m_checks->geometry());
    // A faint white fill with corner radius 10, then a hairline stroke on a rect inset for a
    // 1-pixel pen so the edge is not clipped.
    painter.fillPath(Shapes::continuousRect(box, 10), Color::white(0.03));
    painter.setPen(QPen(Color::hairline(), 1));
    painter.drawPath(Shapes::continuousRect(Shapes::insetForStroke(box, 1), 10));
}
