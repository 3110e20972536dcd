/*
 * Draws the end-of-session summary card: a header row with the brand mark, an elided header line
 * and a strip of kept photos; the total → kept headline with a ready line; four finding tiles; a
 * kept/rejected share track with its legend; and, when asked for, a row of action buttons. refresh
 * rebuilds m_content through SummaryPresenter from the library model and pushes it into the child
 * widgets. Strip and Headline hold a reference to the card and read m_content when they measure
 * and paint. renderImage paints an off-screen copy without actions into an image, which copyImage
 * puts on the clipboard.
 */
#include "ui/culling/summary_card.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "commands/library_commands.h"
#include "library/library_model.h"
#include "library/workspace_state.h"
#include "platform/desktop/desktop.h"
#include "settings/pt_br_number.h"
#include "ui/kit/brand_mark.h"
#include "ui/kit/color.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/icons.h"
#include "ui/kit/image_placement.h"
#include "ui/kit/legend_dot.h"
#include "ui/kit/placeholder_image.h"
#include "ui/kit/progress_track.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"
#include "ui/kit/thumbnail_cache.h"

namespace {

constexpr qreal kCardRadius = 22;
constexpr int kPadding = 40;

// The text format is plain, so a label's text is never parsed as rich text. Style and tone come
// from the theme.
QLabel* plainLabel(TextStyle style, TextTone tone) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(label, style);
    Theme::setTone(label, tone);
    return label;
}

// Returns the row's widget and hands its zero-margin layout back through the out-parameter, so
// callers can add the widget to a column and then fill the layout.
QWidget* rowOf(QHBoxLayout** layout, int spacing) {
    auto* widget = new QWidget;
    *layout = new QHBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return widget;
}

}  // namespace

// The action buttons with the reassurance at the end of their row, a flexible
// space of at least 12 between. The note stays on one line: where the row
// cannot hold it beside the buttons, it goes under them.
class SummaryCard::ActionRow final : public QWidget {
  public:
    ActionRow() {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(10);
        // The buttons row is the first item of the column; the note may later be placed under it.
        m_column->addWidget(rowOf(&m_row, 10));
    }
    void addButton(QWidget* button) { m_row->addWidget(button); }
    void setNote(QLabel* note) {
        m_note = note;
        m_row->addStretch(1);
        // The note follows a stretch that takes the spare width, plus a spacing of kNoteGap less
        // the row's own spacing (12 − 10 = 2). Together with the 10 the layout puts before the
        // note, that gives the 12-pixel minimum gap.
        m_row->addSpacing(kNoteGap - m_row->spacing());
        m_row->addWidget(note, 0, Qt::AlignVCenter);
        // The note is placed at once for the current width, so a note too wide for it starts under
        // the buttons.
        place(width());
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place(width());
    }

  private:
    static constexpr int kNoteGap = 12;

    // Spacer items have no widget and the note is excluded, so only the button hints are summed,
    // plus one row spacing between each pair. Four buttons of 100 give 400 + 3 × 10 = 430.
    int buttonsWidth() const {
        int total = 0, count = 0;
        for (int i = 0; i < m_row->count(); ++i) {
            QWidget* widget = m_row->itemAt(i)->widget();
            if (!widget || widget == m_note) continue;
            total += widget->sizeHint().width();
            ++count;
        }
        return total + std::max(0, count - 1) * m_row->spacing();
    }
    void place(int available) {
        if (!m_note) return;
        // The note sits beside the buttons when buttons, gap and note fit the width. With 430 + 12
        // + 170 = 612, a row 620 wide keeps the note beside the buttons and a row 600 wide moves
        // it under them.
        const bool beside = buttonsWidth() + kNoteGap + m_note->sizeHint().width() <= available;
        // Nothing moves unless the answer differs from the last placement.
        if (beside == m_beside) return;
        m_beside = beside;
        if (beside) {
            m_column->removeWidget(m_note);
            m_row->addWidget(m_note, 0, Qt::AlignVCenter);
        } else {
            // Removing the note from the row leaves the stretch and the gap in place, so re-adding
            // it later appends it after them.
            m_row->removeWidget(m_note);
            m_column->addWidget(m_note, 0, Qt::AlignLeft);
        }
        // The row's height changes with where the note sits, so the parent layouts are told to ask
        // again.
        updateGeometry();
    }

    QVBoxLayout* m_column = nullptr;
    QHBoxLayout* m_row = nullptr;
    QLabel* m_note = nullptr;
    // Starts true because setNote adds the note to the row.
    bool m_beside = true;
};

// The first kept photos as small portrait frames, from the thumbnail cache
// only (the strip loads nothing).
class SummaryCard::Strip final : public QWidget {
  public:
    explicit Strip(SummaryCard& card) : m_card(card) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const int n = static_cast<int>(m_card.m_content.stripRows.size());
        // Frames are 46 × 60 with 8 pixels between them: three kept photos ask for 3 × 46 + 2 × 8
        // = 154 pixels of width, and none ask for zero width.
        return {n == 0 ? 0 : n * 46 + (n - 1) * 8, 60};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const LibraryModel& model = m_card.m_services.model;
        qreal x = 0;
        for (const int row : m_card.m_content.stripRows) {
            // Rows past the model's end are skipped without advancing x, so the remaining frames
            // close up.
            if (row >= model.rowCount()) continue;
            const QRectF frame(x, 0, 46, 60);
            QImage image = m_card.m_services.thumbnailCache.cached(model.at(row).url);
            // Only the cache is read; a photo not yet cached draws the placeholder image and
            // nothing is loaded.
            if (image.isNull()) image = PlaceholderImage::image();
            // Saved and restored for each frame so that each clip path applies to its own frame
            // only.
            painter.save();
            painter.setClipPath(Shapes::continuousRect(frame, 6));
            painter.drawImage(ImagePlacement::placed(image.size(), frame, ImagePlacement::Mode::fill), image);
            painter.restore();
            x += 46 + 8;
        }
    }

  private:
    SummaryCard& m_card;
};

// "total → kept" in the 78-pixel figures of the headline.
class SummaryCard::Headline final : public QWidget {
  public:
    explicit Headline(SummaryCard& card) : m_card(card) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(figureFont());
        // Adds the widths of both figures, the arrow and an 18-pixel gap on each side of it. These
        // are the same font and gaps that paintEvent uses, so the hint fits what is drawn, with
        // one pixel spare after rounding up.
        const qreal width =
            metrics.horizontalAdvance(total()) + 18 + arrowSide() + 18 + metrics.horizontalAdvance(kept());
        return {static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(metrics.height()))};
    }
    QString total() const { return formatCount(m_card.m_content.total); }
    QString kept() const { return formatCount(m_card.m_content.kept); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = figureFont();
        const QFontMetricsF metrics(font);
        const qreal baseline = metrics.ascent();
        painter.setFont(font);
        painter.setPen(Color::textTertiary());
        painter.drawText(QPointF(0, baseline), total());
        qreal x = metrics.horizontalAdvance(total()) + 18;
        // The arrow sits on the figures' baseline like a glyph of size 40.
        const qreal side = arrowSide();
        // The square's top is 0.85 of its side above the baseline, so 0.15 of it hangs below the
        // baseline, as a glyph's descent does.
        Icons::paint(painter, QRectF(x, baseline - side * 0.85, side, side), QStringLiteral("arrow.right"),
                     Color::brandGold());
        x += side + 18;
        painter.setPen(Color::textPrimary());
        painter.drawText(QPointF(x, baseline), kept());
    }

  private:
    static QFont figureFont() {
        QFont font = Theme::font(78, FontWeight::semibold);
        // Pulls the letters 2 pixels closer. sizeHint measures with this same font, so the tighter
        // spacing narrows the hint too.
        font.setLetterSpacing(QFont::AbsoluteSpacing, -2);
        return font;
    }
    static qreal arrowSide() { return Icons::sideForTextSize(40); }
    SummaryCard& m_card;
};

// One tile of the analysis findings: the count over its label.
class SummaryCard::Stat final : public QWidget {
  public:
    explicit Stat(QString label) : m_label(std::move(label)) {
        setMinimumHeight(100);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }
    void setValue(std::int64_t value) {
        m_value = value;
        // The accessible name joins the formatted count and the label, so the painted tile reads
        // as one phrase.
        setAccessibleName(formatCount(value) + QStringLiteral(" ") + m_label);
        update();
    }
    QString valueText() const { return formatCount(m_value); }
    QSize sizeHint() const override {
        const qreal width = std::max(QFontMetricsF(valueFont()).horizontalAdvance(valueText()),
                                     QFontMetricsF(labelFont()).horizontalAdvance(m_label));
        // Wide enough for the larger of the value and the label, with 18 pixels of padding on each
        // side.
        return {static_cast<int>(std::ceil(width)) + 36, 100};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by the stroke width so that the 1-pixel border is not cut off at the widget's
        // edge.
        const QRectF shape = Shapes::insetForStroke(QRectF(rect()), 1);
        painter.fillPath(Shapes::continuousRect(shape, 14), Color::white(0.03));
        painter.setPen(QPen(Color::hairline(), 1));
        painter.drawPath(Shapes::continuousRect(shape, 14));
        const QFontMetricsF valueMetrics(valueFont());
        painter.setFont(valueFont());
        painter.setPen(Color::textPrimary());
        painter.drawText(QPointF(18, 18 + valueMetrics.ascent()), valueText());
        const QFontMetricsF labelMetrics(labelFont());
        painter.setFont(labelFont());
        painter.setPen(Color::textSecondary());
        // The label sits 4 pixels under the value's line and is elided to the inner width, since
        // expanding tiles can be narrower than their label.
        painter.drawText(QPointF(18, 18 + valueMetrics.height() + 4 + labelMetrics.ascent()),
                         labelMetrics.elidedText(m_label, Qt::ElideRight, width() - 36));
    }

  private:
    static QFont valueFont() { return Theme::font(30, FontWeight::semibold); }
    static QFont labelFont() { return Theme::font(TextStyle::callout); }
    QString m_label;
    std::int64_t m_value = 0;
};

// A plain button of the card: gold with dark text (the send button), or its
// text on a faint fill with a hairline border.
class SummaryCard::Button final : public QAbstractButton {
  public:
    Button(const QString& text, bool prominent) : m_prominent(prominent) {
        setText(text);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // never cut its text
    }
    // The minimum equals the hint, so no layout squeezes the button below its text.
    QSize minimumSizeHint() const override { return sizeHint(); }
    QSize sizeHint() const override {
        const qreal padding = m_prominent ? 18 : 16;
        return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()) + 2 * padding)),
                40};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_prominent) {
            // When disabled, the gold button fades to 45 % opacity; the plain style has no
            // disabled look.
            painter.setOpacity(isEnabled() ? 1.0 : 0.45);
            painter.fillPath(Shapes::continuousRect(QRectF(rect()), 10), Color::brandGold());
            painter.setPen(Color::black(0.85));
        } else {
            const QRectF shape = Shapes::insetForStroke(QRectF(rect()), 1);
            painter.fillPath(Shapes::continuousRect(shape, 10), Color::white(0.05));
            painter.setPen(QPen(Color::hairline(), 1));
            painter.drawPath(Shapes::continuousRect(shape, 10));
            painter.setPen(Color::textPrimary());
        }
        painter.setFont(font());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

  private:
    // This font() hides QWidget::font(), so sizeHint and paintEvent measure and draw with the
    // theme font, not with the widget's own.
    QFont font() const {
        return Theme::font(TextStyle::body, m_prominent ? FontWeight::semibold : FontWeight::regular);
    }
    bool m_prominent;
};

SummaryCard::SummaryCard(const CullingServices& services, bool showsActions, QWidget* parent)
    : QWidget(parent), m_services(services), m_showsActions(showsActions) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(26);

    QHBoxLayout* header = nullptr;
    column->addWidget(rowOf(&header, 12));
    header->addWidget(new BrandMark(32), 0, Qt::AlignVCenter);
    m_header = new ElidedLabel;
    Theme::setTextStyle(m_header, TextStyle::callout, FontWeight::semibold);
    Theme::setTone(m_header, TextTone::accent);
    header->addWidget(m_header, 1, Qt::AlignVCenter);
    header->addSpacing(12 - header->spacing());
    m_strip = new Strip(*this);
    header->addWidget(m_strip, 0, Qt::AlignVCenter);

    auto* headline = new QWidget;
    auto* headlineColumn = new QVBoxLayout(headline);
    headlineColumn->setContentsMargins(0, 0, 0, 0);
    headlineColumn->setSpacing(6);
    m_headline = new Headline(*this);
    m_ready = plainLabel(TextStyle::title2, TextTone::secondary);
    m_ready->setWordWrap(true);
    headlineColumn->addWidget(m_headline);
    headlineColumn->addWidget(m_ready);
    column->addWidget(headline);

    QHBoxLayout* tiles = nullptr;
    column->addWidget(rowOf(&tiles, 14));
    m_closedEyes = new Stat(QStringLiteral("com olhos fechados"));
    m_outOfFocus = new Stat(QStringLiteral("fora de foco"));
    m_bursts = new Stat(QStringLiteral("rajadas encontradas"));
    m_rated = new Stat(QStringLiteral("favoritas com estrelas"));
    // Equal stretch gives the four tiles equal shares of the row's width.
    for (Stat* stat : {m_closedEyes, m_outOfFocus, m_bursts, m_rated}) tiles->addWidget(stat, 1);

    auto* split = new QWidget;
    auto* splitColumn = new QVBoxLayout(split);
    splitColumn->setContentsMargins(0, 0, 0, 0);
    splitColumn->setSpacing(12);
    m_track = new ProgressTrack(0, 0, 10);
    splitColumn->addWidget(m_track);
    QHBoxLayout* legend = nullptr;
    splitColumn->addWidget(rowOf(&legend, 18));
    m_keptDot = new LegendDot(Color::brandGold(), 0, QStringLiteral("vão para o Lightroom"));
    m_rejectedDot = new LegendDot(Color::bad(), 0, QStringLiteral("rejeitadas"));
    m_unmarkedDot = new LegendDot(Color::textTertiary(), 0, QStringLiteral("ficam na pasta, sem marca"));
    for (LegendDot* dot : {m_keptDot, m_rejectedDot, m_unmarkedDot})
        legend->addWidget(dot, 0, Qt::AlignVCenter);
    legend->addStretch(1);
    column->addWidget(split);

    if (m_showsActions) {
        auto* row = new ActionRow;
        column->addWidget(row);
        // The send button starts without text; refresh sets its title and its enabled state from
        // the kept count.
        m_send = new Button(QString(), true);
        connect(m_send, &QAbstractButton::clicked, this,
                [this] { m_services.commands.lightroom().sendToLightroom(); });
        row->addButton(m_send);
        const struct {
            QString text;
            std::function<void()> action;
        } secondary[] = {
            {QStringLiteral("Copiar esta imagem"), [this] { copyImage(m_services); }},
            {QStringLiteral("Relatório CSV"), [this] { m_services.commands.report().saveReport(); }},
            {QStringLiteral("Voltar à triagem"),
             [this] { m_services.model.workspace().setShowingSummary(false); }},
        };
        for (const auto& entry : secondary) {
            auto* button = new Button(entry.text, false);
            connect(button, &QAbstractButton::clicked, this, entry.action);
            row->addButton(button);
            m_buttons.push_back(button);
        }
        QLabel* note = plainLabel(TextStyle::callout, TextTone::tertiary);
        note->setText(QStringLiteral("Nada foi apagado do seu disco."));
        row->setNote(note);
        m_actions = row;
        // The send button goes first, so m_buttons lists it before the three secondary buttons, in
        // the row's order.
        m_buttons.insert(m_buttons.begin(), m_send);
    }
    refresh();
}

void SummaryCard::refresh() {
    const LibraryModel& model = m_services.model;
    // m_content is replaced before any child is touched, because Strip and Headline read it when
    // they size and paint.
    m_content = SummaryPresenter::make(model.items(), model.groups(), model.filterCounts(),
                                       model.activeSeconds(), model.folderName());
    m_header->setFullText(SummaryPresenter::header(m_content));
    // The strip's width depends on how many kept photos it shows, so its geometry is refreshed as
    // well as its painting.
    m_strip->updateGeometry();
    m_strip->update();
    // The headline paints figures the toolkit cannot read, so its accessible name repeats them
    // with the arrow.
    m_headline->setAccessibleName(m_headline->total() + QStringLiteral(" → ") + m_headline->kept());
    m_headline->updateGeometry();
    m_headline->update();
    m_ready->setText(SummaryPresenter::readyLine(m_content.minutes));
    m_closedEyes->setValue(m_content.closedEyes);
    m_outOfFocus->setValue(m_content.outOfFocus);
    m_bursts->setValue(m_content.burstGroups);
    m_rated->setValue(m_content.rated);
    m_track->setShares(SummaryPresenter::keptFraction(m_content),
                       SummaryPresenter::rejectedFraction(m_content));
    m_keptDot->setValue(m_content.kept);
    m_rejectedDot->setValue(m_content.rejected);
    m_unmarkedDot->setValue(m_content.unmarked);
    // Only a card with actions has the send button. Its title follows the kept count, and it is
    // enabled only when canSend allows it, given the kept count and whether an export is running.
    if (m_send) {
        m_send->setText(SummaryPresenter::sendTitle(m_content.kept));
        m_send->setEnabled(SummaryPresenter::canSend(m_content.kept, model.isExporting()));
        m_send->updateGeometry();
    }
}

// Matches the current text exactly, so the send button is found by the title refresh last gave it.
// Returns null when no button carries that text or the card has no actions.
QAbstractButton* SummaryCard::button(const QString& text) const {
    for (Button* button : m_buttons)
        if (button->text() == text) return button;
    return nullptr;
}

QString SummaryCard::headerText() const {
    return m_header->fullText();
}

void SummaryCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the gold stroke at 22 % opacity stays inside the widget, around the
    // fill in the raised panel colour.
    const QRectF shape = Shapes::insetForStroke(QRectF(rect()), 1);
    painter.fillPath(Shapes::continuousRect(shape, kCardRadius), Color::panelRaised());
    painter.setPen(QPen(Color::withOpacity(Color::brandGold(), 0.22), 1));
    painter.drawPath(Shapes::continuousRect(shape, kCardRadius));
}

QImage SummaryCard::renderImage(const CullingServices& services) {
    QWidget frame;
    // The frame lives on the stack, and WA_DontShowOnScreen lets show() polish and lay it out
    // without a window appearing. The card and the layout are its children and are destroyed with
    // it.
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.setAttribute(Qt::WA_StyledBackground);
    Theme::setSurface(&frame, Surface::canvas);
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(kImageMargin, kImageMargin, kImageMargin, kImageMargin);
    // The exported card has no action row.
    auto* card = new SummaryCard(services, false);
    card->setFixedWidth(kImageWidth);
    layout->addWidget(card);
    frame.setFixedWidth(kImageWidth + 2 * kImageMargin);
    frame.show();
    // After show, adjustSize gives the frame the height its content needs at the fixed width.
    frame.adjustSize();
    // The pixel size is the logical size times kImageScale, rounded: a 700 × 900 frame at scale 2
    // gives 1400 × 1800.
    const QSize pixels(static_cast<int>(std::round(frame.width() * kImageScale)),
                       static_cast<int>(std::round(frame.height() * kImageScale)));
    // A zero-sized frame, or an image that could not be allocated, returns a null image, which
    // copyImage reports.
    if (pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    // With the device pixel ratio set, render draws in logical coordinates and fills every pixel
    // at the higher density.
    image.setDevicePixelRatio(kImageScale);
    // The canvas colour is filled first, so the margins around the card are not left transparent.
    image.fill(Color::canvas());
    frame.render(&image);
    frame.hide();
    return image;
}

void SummaryCard::copyImage(const CullingServices& services) {
    const QImage image = renderImage(services);
    // A null image leaves the clipboard untouched and shows a failure status instead.
    if (image.isNull()) {
        services.model.setExportStatus(QStringLiteral("Não consegui gerar a imagem do resumo."));
        return;
    }
    services.desktop.setClipboardImage(image);
    services.model.setExportStatus(QStringLiteral("Imagem do resumo copiada. Cole onde quiser (Ctrl+V)."));
}
