/*
 * A comparison card widget for one photo in the library model, looked up by its id on every call,
 * showing the photo, its name, capture time, a score or spinner, focus crops, the telling checks
 * and a choose button. The nested painted widgets hold a reference to the card and read its
 * item(), m_inputs, m_crops and shownImage() when they paint. refresh() pulls the current
 * PhotoItem and pushes text, visibility and border into the children; it runs on construction,
 * when setInputs gets new inputs, and after each preview load. The preview is loaded only while
 * the card is shown: showEvent starts it, hideEvent and the destructor cancel it, and onLoaded
 * stores the image, recomputes the crops and refreshes. A left press on the card selects the
 * photo, while a click on the choose button toggles the compare choice for the card's position.
 */
#include "ui/culling/compare_card.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "library/library_model.h"
#include "ui/culling/compare_card_presenter.h"
#include "ui/culling/fitted_image.h"
#include "ui/kit/color.h"
#include "ui/kit/icons.h"
#include "ui/kit/key_cap.h"
#include "ui/kit/photo_state_color.h"
#include "ui/kit/placeholder_image.h"
#include "ui/kit/preview_cache.h"
#include "ui/kit/shapes.h"
#include "ui/kit/spinner.h"
#include "ui/kit/theme.h"
#include "ui/kit/thumbnail_cache.h"
#include "ui/kit/verdict_summary.h"

namespace Card = CompareCardPresenter;

namespace {

// Corner radius shared by the card background, the border overlay and the photo's clip path, so
// all three corners line up.
constexpr qreal kRadius = 12;
constexpr int kPadding = 14;
// Both the fixed height of the crop row and the height of every crop tile painted in it.
constexpr int kCropHeight = 104;
// Opacity of the photo when the item is rejected; other items draw at full opacity.
constexpr qreal kRejectedOpacity = 0.35;

// Plain text format keeps file names and check texts from being read as rich text. The label has
// no parent until a layout takes it.
QLabel* textLabel(TextStyle style, FontWeight weight, TextTone tone) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(label, style, weight);
    Theme::setTone(label, tone);
    return label;
}

}  // namespace

// The score: a number at 20 px, semibold, in the photo's state colour.
class CompareCard::ScoreText final : public QWidget {
  public:
    ScoreText() { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    // Returns early when nothing changed. updateGeometry is needed because sizeHint depends on the
    // text width, and the accessible name follows the shown number.
    void set(const QString& text, const QColor& color) {
        if (text == m_text && color == m_color) return;
        m_text = text;
        m_color = color;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    // Width is the text advance rounded up plus one pixel, and height is the font's line height.
    // With the fixed size policy, the layout gives the widget exactly this size.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font20());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 1,
                static_cast<int>(std::ceil(metrics.height()))};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font20());
        painter.setPen(m_color);
        painter.drawText(QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, m_text);
    }

  private:
    static QFont font20() { return Theme::font(20, FontWeight::semibold); }
    QString m_text;
    QColor m_color;
};

// The card's border, drawn over its photo and details.
class CompareCard::BorderOverlay final : public QWidget {
  public:
    // Being transparent for mouse events lets clicks reach the photo, details and choose button
    // that this overlay covers.
    explicit BorderOverlay(QWidget* card) : QWidget(card) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setBorder(const CompareCardPresenter::Border& border) {
        if (border == m_border) return;
        m_border = border;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The stroke is centred on the path, so the rect is inset for it and the radius is reduced
        // by half the width; the outer edge of the pen then follows the card's kRadius corner.
        // Example: width 2 gives a radius of 11.
        const QRectF inner = Shapes::insetForStroke(QRectF(rect()), m_border.width);
        painter.setPen(QPen(m_border.color, m_border.width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Shapes::continuousRect(inner, kRadius - m_border.width / 2));
    }

  private:
    // Until the first setBorder, the border is a 1 px hairline.
    CompareCardPresenter::Border m_border{Color::hairline(), 1};
};

// The photo on black, with the state badge over its top-left corner.
class CompareCard::PhotoArea final : public QWidget {
  public:
    explicit PhotoArea(CompareCard& card) : m_card(card) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Because of the expanding policy and stretch factor 1 set by the card, the photo takes
        // all spare height, but never less than 60 px.
        setMinimumHeight(60);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The card's rounded top corners.
        painter.setClipPath(Shapes::continuousRect(QRectF(0, 0, width(), height() + 2 * kRadius), kRadius));
        painter.fillRect(rect(), Qt::black);
        const PhotoItem* item = m_card.item();
        // Once the id is no longer in the model, the area stays black, with no image and no badge.
        if (!item) return;
        m_image.draw(painter, QRectF(rect()), m_card.shownImage(), FittedImage::Mode::fit,
                     item->isRejected ? kRejectedOpacity : 1.0);
        // Whether a badge is shown depends on the item and isBest; the presenter can return none.
        if (const auto badge = Card::badge(*item, m_card.m_inputs.isBest)) paintBadge(painter, *badge);
    }

  private:
    void paintBadge(QPainter& painter, const Card::Badge& badge) {
        const QFont font = Theme::font(TextStyle::caption, FontWeight::semibold);
        const QFontMetricsF metrics(font);
        const qreal symbol = Icons::sideForTextSize(9);
        // Height is the taller of the text line and the 9-point icon side, plus 10. Width is 9 px
        // padding, the icon, a 5 px gap, the label advance and 9 px padding. The capsule sits 10
        // px in from the top-left corner.
        const qreal height = std::max(metrics.height(), symbol) + 10;
        const qreal width = 9 + symbol + 5 + metrics.horizontalAdvance(badge.label) + 9;
        const QRectF capsule(10, 10, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badge.background);
        painter.drawPath(Shapes::capsule(capsule));
        Icons::paint(painter, QRectF(capsule.left() + 9, capsule.center().y() - symbol / 2, symbol, symbol),
                     badge.symbol, badge.foreground);
        painter.setFont(font);
        painter.setPen(badge.foreground);
        // The text rect starts after the padding, icon and gap, and is left-aligned and vertically
        // centred in the capsule's height.
        painter.drawText(QRectF(capsule.left() + 9 + symbol + 5, capsule.top(), width, height),
                         Qt::AlignLeft | Qt::AlignVCenter, badge.label);
    }

    CompareCard& m_card;
    FittedImage m_image;
};

// The focus crops side by side, each filling its tile, with its label.
class CompareCard::CropRow final : public QWidget {
  public:
    explicit CropRow(CompareCard& card) : m_card(card) { setFixedHeight(kCropHeight); }

  protected:
    void paintEvent(QPaintEvent*) override {
        // The crops are read from the card at paint time. When there are none the row paints
        // nothing, and refresh hides the row then as well.
        const auto& crops = m_card.m_crops;
        if (crops.empty()) return;
        // Keeps one FittedImage per crop, so each tile keeps its own drawing state across paints.
        m_images.resize(crops.size());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal gap = 8;
        // The width left after the 8 px gaps is split evenly. Example: three crops in 300 px give
        // (300 − 16) / 3 ≈ 94.67 px each, at x 0, 102.67 and 205.33.
        const qreal width = (this->width() - gap * (crops.size() - 1)) / crops.size();
        const QFont font = Theme::font(TextStyle::caption2, FontWeight::medium);
        const QFontMetricsF metrics(font);
        for (std::size_t i = 0; i < crops.size(); ++i) {
            const QRectF tile(i * (width + gap), 0, width, kCropHeight);
            // save and restore drop the rounded clip before the label chip is drawn.
            painter.save();
            painter.setClipPath(Shapes::continuousRect(tile, 8));
            painter.fillRect(tile, Qt::black);
            m_images[i].draw(painter, tile, crops[i].image, FittedImage::Mode::fill);
            painter.restore();
            // The chip is the label's advance plus 6 px on each side and the line height plus 2 px
            // above and below, placed 6 px inside the tile's top-left corner.
            const QRectF label(tile.left() + 6, tile.top() + 6,
                               metrics.horizontalAdvance(crops[i].label) + 12, metrics.height() + 4);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Color::black(0.6));
            painter.drawPath(Shapes::continuousRect(label, 4));
            painter.setFont(font);
            painter.setPen(Color::white());
            painter.drawText(label, Qt::AlignCenter, crops[i].label);
        }
    }

  private:
    CompareCard& m_card;
    std::vector<FittedImage> m_images;
};

// The choose button: the digit key and the title, gold while chosen or suggested.
class CompareCard::ChooseButton final : public QWidget {
  public:
    explicit ChooseButton(CompareCard& card) : m_card(card) {
        setFixedHeight(36);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const PhotoItem* item = m_card.item();
        if (!item) return;
        // Gold (border and title) follows the presenter's rule on whether the item is chosen and
        // whether the card is suggested.
        const bool gold = Card::chooseIsHighlighted(Card::isChosen(*item), m_card.m_inputs.isSuggested);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = Shapes::insetForStroke(QRectF(rect()), 1);
        painter.fillPath(Shapes::continuousRect(shape, 8), Color::white(0.04));
        painter.setPen(QPen(gold ? Color::withOpacity(Color::brandGold(), 0.7) : Color::hairline(), 1));
        painter.drawPath(Shapes::continuousRect(shape, 8));

        const QString key = QString::number(m_card.m_inputs.position);
        const QString title = m_card.chooseTitle();
        const QFont font = Theme::font(TextStyle::callout, FontWeight::medium);
        const QSizeF cap = KeyCap::sizeFor(key);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(title);
        // The key cap, an 8 px gap and the title are centred as one group: the left edge is half
        // of the width that remains after all three.
        const qreal left = (width() - (cap.width() + 8 + textWidth)) / 2;
        KeyCap::paint(painter, QRectF(left, (height() - cap.height()) / 2, cap.width(), cap.height()), key);
        painter.setFont(font);
        painter.setPen(gold ? Color::brandGoldLight() : Color::textPrimary());
        painter.drawText(QRectF(left + cap.width() + 8, 0, textWidth + 1, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    // Accepting the press keeps it from reaching the card, so pressing the button does not change
    // the selection, and the release is delivered here.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A choice is made only on a left-button release inside the button; a press dragged off
        // the button and released elsewhere does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_card.chooseClicked();
        event->accept();
    }

  private:
    CompareCard& m_card;
};

CompareCard::CompareCard(const QUuid& id, const CullingServices& services, QWidget* parent)
    : QWidget(parent), m_id(id), m_services(services) {
    // The card paints only a rounded rect, so its corners must let the parent show through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_photo = new PhotoArea(*this);
    column->addWidget(m_photo, 1);

    auto* details = new QWidget;
    auto* detailColumn = new QVBoxLayout(details);
    detailColumn->setContentsMargins(kPadding, 0, kPadding, kPadding);
    detailColumn->setSpacing(12);

    auto* scoreRow = new QHBoxLayout;
    scoreRow->setSpacing(8);
    m_name = textLabel(TextStyle::callout, FontWeight::semibold, TextTone::primary);
    // A minimum width of 1 lets the name shrink below its text width instead of forcing the card
    // wider.
    m_name->setMinimumWidth(1);
    m_time = textLabel(TextStyle::caption, FontWeight::regular, TextTone::tertiary);
    m_spinner = new Spinner;
    Theme::setControlSize(m_spinner, ControlSize::mini);
    m_score = new ScoreText;
    m_score->setToolTip(Card::scoreToolTip());
    scoreRow->addWidget(m_name, 0, Qt::AlignBottom);
    scoreRow->addWidget(m_time, 0, Qt::AlignBottom);
    scoreRow->addStretch(1);
    scoreRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    scoreRow->addWidget(m_score, 0, Qt::AlignBottom);
    detailColumn->addLayout(scoreRow);

    m_cropRow = new CropRow(*this);
    detailColumn->addWidget(m_cropRow);
    m_checks = new QWidget;
    m_checkLayout = new QVBoxLayout(m_checks);
    m_checkLayout->setContentsMargins(0, 0, 0, 0);
    m_checkLayout->setSpacing(7);
    detailColumn->addWidget(m_checks);
    m_choose = new ChooseButton(*this);
    detailColumn->addWidget(m_choose);
    column->addWidget(details, 0);
    // The overlay is a child outside any layout. resizeEvent gives it the card's rect and raises
    // it above the photo and details.
    m_border = new BorderOverlay(this);
    refresh();
}

// Cancels any pending load, whose callback captures this.
CompareCard::~CompareCard() {
    cancelLoad();
}

// Looks the id up in the model on each call, and returns null once the model has no row for it.
const PhotoItem* CompareCard::item() const {
    const auto row = m_services.model.row(m_id);
    return row ? &m_services.model.at(*row) : nullptr;
}

void CompareCard::setInputs(const Inputs& inputs) {
    if (inputs == m_inputs) return;
    m_inputs = inputs;
    refresh();
}

QString CompareCard::chooseTitle() const {
    const PhotoItem* photo = item();
    return photo ? Card::chooseTitle(Card::isChosen(*photo), m_inputs.isSuggested) : QString();
}

QString CompareCard::badgeLabel() const {
    const PhotoItem* photo = item();
    const auto badge = photo ? Card::badge(*photo, m_inputs.isBest) : std::nullopt;
    return badge ? badge->label : QString();
}

// A hidden score reads as empty.
QString CompareCard::scoreText() const {
    return m_score->isHidden() ? QString() : m_score->text();
}

bool CompareCard::showsCropsRow() const {
    return !m_cropRow->isHidden();
}

// Fallback order: the loaded preview, then the thumbnail cache's image for the url, then the
// placeholder. The photo area therefore always has an image to draw.
QImage CompareCard::shownImage() const {
    if (!m_preview.isNull()) return m_preview;
    if (!m_url.isEmpty()) {
        const QImage cached = m_services.thumbnailCache.cached(m_url);
        if (!cached.isNull()) return cached;
    }
    return PlaceholderImage::image();
}

void CompareCard::refresh() {
    const PhotoItem* photo = item();
    // With no item, the card keeps whatever it showed last.
    if (!photo) return;
    if (photo->url != m_url) {
        m_url = photo->url;
        // While hidden, the load waits for showEvent, which starts one anyway.
        if (isVisible()) loadPreview();
    }
    m_name->setText(Card::fileTitle(photo->url));
    const auto time = Card::timeText(photo->capturedAt);
    m_time->setText(time.value_or(QString()));
    m_time->setVisible(time.has_value());
    m_spinner->setVisible(photo->isAnalyzing);
    // The score appears only when analysis has finished and produced a result. During analysis the
    // spinner shows instead.
    const bool scored = !photo->isAnalyzing && photo->analysis.has_value();
    m_score->setVisible(scored);
    if (scored) m_score->set(Card::scoreText(photo->combinedScore), photoStateColor(*photo));
    m_border->setBorder(Card::border(Card::isChosen(*photo), m_inputs.isSuggested, m_inputs.isSelected));
    // The crop row is shown only when the inputs ask for crops and onLoaded has produced at least
    // one.
    m_cropRow->setVisible(m_inputs.showsCrops && !m_crops.empty());

    // The check rows, rebuilt on every refresh (three at most).
    while (QLayoutItem* old = m_checkLayout->takeAt(0)) {
        // takeAt(0) until null empties the layout. Deleting each item's widget removes that row
        // together with its icon and label.
        delete old->widget();
        delete old;
    }
    for (const PhotoVerdict::Check& check : Card::tellingChecks(PhotoVerdict(*photo))) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(9);
        line->addWidget(new LevelIcon(check.level), 0, Qt::AlignVCenter);
        QLabel* text = textLabel(TextStyle::callout, FontWeight::regular, TextTone::primary);
        text->setText(Card::checkText(check));
        text->setMinimumWidth(1);
        line->addWidget(text, 1, Qt::AlignVCenter);
        m_checkLayout->addWidget(row);
    }
    // The card itself carries no tooltip; the choose button gets one built from its position.
    setToolTip(QString());
    m_choose->setToolTip(Card::chooseToolTip(m_inputs.position));
    m_choose->setAccessibleName(chooseTitle());
    update();
    m_photo->update();
    m_choose->update();
}

void CompareCard::chooseClicked() {
    // The position is the number shown on the key cap; the model receives one less than that.
    m_services.model.toggleCompareChoice(m_inputs.position - 1);
}

void CompareCard::loadPreview() {
    // Cancels the earlier load first, so a slower earlier result cannot overwrite this one.
    cancelLoad();
    if (m_url.isEmpty()) return;
    // The callback captures this; hideEvent and the destructor cancel the load so it is not left
    // pending past the card.
    m_previewLoad->start(m_url, std::nullopt, [this](const QImage& image) { onLoaded(image); });
}

void CompareCard::cancelLoad() {
    m_previewLoad->cancel();  // whatever arrives for the earlier load is dropped
}

void CompareCard::onLoaded(const QImage& image) {
    m_preview = image;
    const PhotoItem* photo = item();
    const ImageAnalysis* analysis = photo && photo->analysis ? &*photo->analysis : nullptr;
    // The crops come from shownImage(), which is the new preview unless it is null, and use the
    // analysis only when the item has one.
    m_crops = FocusCrops::focusCrops(shownImage(), analysis);
    // refresh then shows or hides the crop row according to the new crops.
    refresh();
}

void CompareCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every show starts a fresh load, even when a preview was already loaded.
    loadPreview();
}

void CompareCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancelLoad();
}

void CompareCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Shapes::continuousRect(QRectF(rect()), kRadius);
    // Only the rounded panel is filled; the photo area and border overlay paint their own parts on
    // top.
    painter.fillPath(shape, Color::panelRaised());
}

void CompareCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The overlay always covers the whole card, and raise keeps it above the children laid out in
    // the constructor.
    m_border->setGeometry(rect());
    m_border->raise();
}

void CompareCard::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects, but the press is accepted for every button so it goes no
    // further up the widget tree.
    if (event->button() == Qt::LeftButton) m_services.model.setSelection(m_id);
    event->accept();
}

void CompareCard::contextMenuEvent(QContextMenuEvent* event) {
    // The context menu callback is optional. When it is set, it gets the photo's id and the global
    // position of the event.
    if (m_contextMenu) m_contextMenu(m_id, event->globalPos());
    event->accept();
}
