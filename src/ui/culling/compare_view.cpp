/*
 * Builds the compare mode's widgets and keeps them in step with the library model. At the top is a
 * header strip with title, hint and zoom switch. Below it, a stack swaps an empty state for a
 * horizontally scrolling row of cards, and a footer holds the resolve button, key chip, group
 * caption and next-group chip. Model signals, the zoom preference and showing the view all end in
 * refresh. refresh reads the compare rows and the model's best, choice and selection, reuses or
 * creates cards through syncCards, and hands each card its Inputs. layoutCards recomputes card
 * widths when the card set changes or the scroll viewport is resized.
 */
#include "ui/culling/compare_view.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "library/library_model.h"
#include "ui/culling/compare_view_presenter.h"
#include "ui/kit/action_chip.h"
#include "ui/kit/color.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/hairline.h"
#include "ui/kit/preferences.h"
#include "ui/kit/shapes.h"
#include "ui/kit/theme.h"

namespace View = CompareViewPresenter;

// "Zoom no foco" and its state word in a capsule outline; a click flips it.
class CompareView::ZoomSwitch final : public QAbstractButton {
  public:
    // The height is fixed to the 28 that sizeHint returns and paintEvent's capsule fills.
    ZoomSwitch() {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(28);
        setToolTip(View::zoomToolTip());
    }
    // The state word changes the width, so updateGeometry lets the header layout ask sizeHint
    // again before repainting. The accessible name carries both the label and the state word.
    void setOn(bool on) {
        m_on = on;
        setAccessibleName(label() + QStringLiteral(" ") + View::zoomStateWord(on));
        updateGeometry();
        update();
    }
    // The width is 12 of padding, the label, a 6 gap, the semibold state word and 12 of padding,
    // rounded up so no text is clipped. paintEvent draws with the same offsets, so both must
    // change together.
    QSize sizeHint() const override {
        const qreal width = 12 + QFontMetricsF(labelFont()).horizontalAdvance(label()) + 6 +
                            QFontMetricsF(wordFont()).horizontalAdvance(View::zoomStateWord(m_on)) + 12;
        return {static_cast<int>(std::ceil(width)), 28};
    }

  protected:
    // The outline is inset by its 1-point stroke so the edge is not cut off. The label box gets
    // one extra point so rounding does not clip it. The state word starts after the label plus the
    // 6 gap, and is gold while on.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Color::hairline(), 1));
        painter.drawPath(Shapes::capsule(Shapes::insetForStroke(QRectF(rect()), 1)));
        const qreal labelWidth = QFontMetricsF(labelFont()).horizontalAdvance(label());
        painter.setFont(labelFont());
        painter.setPen(Color::textSecondary());
        painter.drawText(QRectF(12, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label());
        painter.setFont(wordFont());
        painter.setPen(m_on ? Color::brandGoldLight() : Color::textPrimary());
        painter.drawText(QRectF(12 + labelWidth + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                         View::zoomStateWord(m_on));
    }
    // Clicks count only inside the capsule, not in the corners of the rectangle that the rounding
    // leaves out.
    bool hitButton(const QPoint& pos) const override { return Shapes::capsule(QRectF(rect())).contains(pos); }

  private:
    static QString label() { return QStringLiteral("Zoom no foco"); }
    static QFont labelFont() { return Theme::font(TextStyle::callout); }
    static QFont wordFont() { return Theme::font(TextStyle::callout, FontWeight::semibold); }
    // The constructor's call to refresh overwrites this with the stored preference before the view
    // is first shown.
    bool m_on = true;
};

// The gold button that keeps the chosen photos (or the best) and rejects the
// others of the group: the return key glyph and the title.
class CompareView::ResolveButton final : public QAbstractButton {
  public:
    ResolveButton() {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(32);
    }
    // Returns early on an unchanged title because refresh calls this after every model signal, and
    // each real change relayouts the footer.
    void setTitle(const QString& title) {
        if (title == text()) return;
        setText(title);
        updateGeometry();
        update();
    }
    // 12 of padding, the glyph box, an 8 gap, the title and 12 of padding, rounded up; paintEvent
    // places the title at the same offset after the glyph.
    QSize sizeHint() const override {
        const qreal width = 12 + glyphWidth() + 8 + QFontMetricsF(titleFont()).horizontalAdvance(text()) + 12;
        return {static_cast<int>(std::ceil(width)), 32};
    }

  protected:
    // A disabled button is drawn whole at 45 percent opacity rather than in a separate style. The
    // glyph box is 18 high and centred, so with the fixed height of 32 its top is at 7.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        painter.fillPath(Shapes::continuousRect(QRectF(rect()), 8), Color::brandGold());
        const QColor ink = Color::black(0.85);
        const QRectF glyph(12, (height() - 18) / 2.0, glyphWidth(), 18);
        painter.fillPath(Shapes::continuousRect(glyph, 4), Color::black(0.18));
        painter.setPen(ink);
        painter.setFont(glyphFont());
        painter.drawText(glyph, Qt::AlignCenter, QStringLiteral("↵"));
        painter.setFont(titleFont());
        painter.drawText(QRectF(glyph.right() + 8, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }

  private:
    static QFont glyphFont() { return Theme::font(11, FontWeight::bold); }
    static QFont titleFont() { return Theme::font(TextStyle::callout, FontWeight::semibold); }
    // At least 18 so the box is never narrower than it is tall; otherwise the arrow's advance plus
    // 5 on each side.
    static qreal glyphWidth() {
        return std::max(18.0, QFontMetricsF(glyphFont()).horizontalAdvance(QStringLiteral("↵")) + 10);
    }
};

namespace {

// Creates a fixed-height strip on the panel surface and returns its row layout through the
// out-parameter, so the caller can add the strip first and fill it afterwards. Only horizontal
// padding is set; each widget added later chooses its own vertical alignment.
QWidget* bar(int height, int horizontalPadding, QHBoxLayout** layout, int spacing) {
    auto* widget = new QWidget;
    widget->setFixedHeight(height);
    widget->setAttribute(Qt::WA_StyledBackground);
    Theme::setSurface(widget, Surface::panel);
    *layout = new QHBoxLayout(widget);
    (*layout)->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    (*layout)->setSpacing(spacing);
    return widget;
}

}  // namespace

// m_contextMenu is built once here and handed to every card that syncCards creates later.
CompareView::CompareView(const CullingServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_contextMenu(services.photoMenu(this)) {
    setAttribute(Qt::WA_StyledBackground);
    Theme::setSurface(this, Surface::canvas);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QHBoxLayout* header = nullptr;
    column->addWidget(bar(50, 16, &header, 14));
    m_title = new QLabel;
    m_title->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(m_title, TextStyle::headline);
    Theme::setTone(m_title, TextTone::primary);
    m_hint = new ElidedLabel;
    Theme::setTextStyle(m_hint, TextStyle::callout);
    Theme::setTone(m_hint, TextTone::secondary);
    m_zoom = new ZoomSwitch;
    connect(m_zoom, &QAbstractButton::clicked, this, &CompareView::toggleZoom);
    header->addWidget(m_title);
    header->addWidget(m_hint, 1);
    header->addSpacing(12 - header->spacing());
    header->addWidget(m_zoom, 0, Qt::AlignVCenter);
    column->addWidget(new Hairline(Qt::Horizontal));

    m_empty =
        new EmptyState(QStringLiteral("rectangle.split.2x1"), View::emptyTitle(), View::emptyDescription());
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Only horizontal scrolling: the vertical bar is off, and the scroll area does not resize the
    // row, because layoutCards sizes it by hand.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_row = new QWidget;
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(16, 16, 16, 16);
    m_rowLayout->setSpacing(14);
    // SetNoConstraint stops the layout from forcing its own minimum size on the row, which would
    // fight the fixed size set in layoutCards.
    m_rowLayout->setSizeConstraint(QLayout::SetNoConstraint);
    m_scroll->setWidget(m_row);
    // The viewport is watched rather than the scroll area, because its size is the space the cards
    // share; each resize of it reaches layoutCards through eventFilter.
    m_scroll->viewport()->installEventFilter(this);
    m_content = new QStackedWidget;
    m_content->addWidget(m_empty);
    m_content->addWidget(m_scroll);
    column->addWidget(m_content, 1);
    column->addWidget(new Hairline(Qt::Horizontal));

    QHBoxLayout* footer = nullptr;
    column->addWidget(bar(52, 12, &footer, 8));
    m_resolve = new ResolveButton;
    connect(m_resolve, &QAbstractButton::clicked, this, &CompareView::resolve);
    m_keys = new ActionChip(QStringLiteral("1"), View::chooseHintText());
    m_caption = new QLabel;
    m_caption->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(m_caption, TextStyle::callout);
    Theme::setTone(m_caption, TextTone::tertiary);
    m_next = new ActionChip(QStringLiteral("→"), View::nextGroupText());
    // The chip moves the model one group forward; the resulting model signals then refresh the
    // view.
    m_next->setAction([this] { nextGroup(); });
    footer->addWidget(m_resolve, 0, Qt::AlignVCenter);
    footer->addWidget(m_keys, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    footer->addSpacing(12 - footer->spacing());
    footer->addWidget(m_caption, 0, Qt::AlignVCenter);
    footer->addWidget(m_next, 0, Qt::AlignVCenter);

    LibraryModel& model = m_services.model;
    // The compare list is rebuilt on a selection change only while the view is visible, since
    // showEvent rebuilds it when the view appears. refresh runs either way so the header and cards
    // match the new selection.
    connect(&model, &LibraryModel::selectionChanged, this, [this] {
        if (isVisible()) m_services.model.startCompare();
        refresh();
    });
    // These signals only redraw; none of them asks the model to rebuild the compare list.
    for (auto signal :
         {&LibraryModel::compareIDsChanged, &LibraryModel::itemsChanged, &LibraryModel::groupsChanged})
        connect(&model, signal, this, &CompareView::refresh);
    // Only the zoom key triggers a refresh. toggleZoom relies on this signal to update the switch,
    // the hint and the cards.
    connect(&Preferences::shared(), &Preferences::changed, this, [this](const QString& key) {
        if (key == PreferenceKey::compareZoomFaces) refresh();
    });
    refresh();
}

// Writes the flipped preference and nothing else; the view follows through the Preferences changed
// signal connected in the constructor.
void CompareView::toggleZoom() {
    Preferences::shared().setCompareZoomFaces(!Preferences::shared().compareZoomFaces());
}

// Guarded by the button's enabled state, which refresh clears when the compare list is empty, so a
// call from a test or shortcut then does nothing.
void CompareView::resolve() {
    if (canResolve()) m_services.model.resolveCompare();
}

void CompareView::nextGroup() {
    m_services.model.jumpGroup(1);
}

// Rebuilds the compare list each time the view appears, since selection changes made while it was
// hidden did not.
void CompareView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_services.model.startCompare();
    refresh();
}

std::vector<CompareCard*> CompareView::cards() const {
    return m_cards;
}

bool CompareView::showsPlaceholder() const {
    return m_content->currentWidget() == m_empty;
}

QString CompareView::title() const {
    return m_title->text();
}
QString CompareView::hint() const {
    return m_hint->fullText();
}
QString CompareView::resolveTitle() const {
    return m_resolve->text();
}
// Mirrors refresh's rule: resolving is possible exactly when the compare list has rows.
bool CompareView::canResolve() const {
    return m_resolve->isEnabled();
}
// Uses the card count, which after refresh equals the row count that the footer chip was given.
QString CompareView::keyHint() const {
    return View::chooseKeyHint(static_cast<int>(m_cards.size()));
}
std::optional<QString> CompareView::caption() const {
    if (m_caption->isHidden()) return std::nullopt;
    return m_caption->text();
}

// Reads all model state first, then sets the header and footer, then the cards, and only at the
// end picks the stack page, so the empty state shows whenever there are no rows.
void CompareView::refresh() {
    const LibraryModel& model = m_services.model;
    const bool zoomFocus = Preferences::shared().compareZoomFaces();
    const std::vector<int> rows = model.compareRows();
    const std::optional<QUuid> best = model.bestInCompare();
    const bool hasChoice = model.compareHasChoice();
    const PhotoItem* current = model.currentItem();
    // hasGroup comes from the current item's own group id, while currentGroup is the model's
    // lookup; the resolve title uses the first, and the title and caption use the second.
    const bool hasGroup = current && current->groupID.has_value();
    const PhotoGroup* currentGroup = current ? model.group(current->id) : nullptr;

    m_title->setText(
        View::title(current != nullptr, currentGroup, static_cast<qint64>(model.compareIDs().size())));
    m_hint->setFullText(View::headerHint(zoomFocus));
    m_zoom->setOn(zoomFocus);
    m_resolve->setTitle(View::resolveTitle(hasGroup, hasChoice));
    m_resolve->setEnabled(!rows.empty());
    m_keys->setKey(View::chooseKeyHint(static_cast<int>(rows.size())));
    const std::optional<QString> caption = View::caption(model.groups(), currentGroup);
    m_caption->setText(caption.value_or(QString()));
    m_caption->setVisible(caption.has_value());

    // syncCards must come first: it makes m_cards match rows one to one, so rows[i] is valid for
    // every card index in the loop.
    syncCards(rows);
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const PhotoItem& item = model.at(rows[i]);
        CompareCard::Inputs inputs;
        inputs.position = static_cast<int>(i) + 1;
        // With no best, comparing the empty optional with an id is false, so no card is marked
        // best.
        inputs.isBest = best == item.id;
        // A card is suggested only while the model reports no choice; it stays best either way.
        inputs.isSuggested = inputs.isBest && !hasChoice;
        inputs.isSelected = model.selection() == item.id;
        inputs.showsCrops = zoomFocus;
        m_cards[i]->setInputs(inputs);
        // Every card gets its inputs and a refresh on each pass, whether it was reused or just
        // created.
        m_cards[i]->refresh();
    }
    m_content->setCurrentWidget(rows.empty() ? static_cast<QWidget*>(m_empty)
                                             : static_cast<QWidget*>(m_scroll));
}

// When the ids already match the cards in order, nothing is created, deleted or laid out again, so
// loaded previews and widths stay as they are.
void CompareView::syncCards(const std::vector<int>& rows) {
    std::vector<QUuid> ids;
    ids.reserve(rows.size());
    for (const int r : rows) ids.push_back(m_services.model.at(r).id);
    const bool same =
        ids.size() == m_cards.size() &&
        std::equal(ids.begin(), ids.end(), m_cards.begin(),
                   [](const QUuid& id, const CompareCard* card) { return card->photoID() == id; });
    if (same) return;

    // Cards are kept by photo id, and take removes each reused card, so whatever is left in kept
    // afterwards belongs to photos that left the list. Example: cards A B C and new ids C A D keep
    // C and A, create D and delete B. A repeated id gets a fresh card for its second place.
    QHash<QUuid, CompareCard*> kept;
    for (CompareCard* card : m_cards) kept.insert(card->photoID(), card);
    std::vector<CompareCard*> next;
    for (const QUuid& id : ids) {
        CompareCard* card = kept.take(id);
        if (!card) {
            card = new CompareCard(id, m_services, m_row);
            card->setContextMenu(m_contextMenu);
        }
        next.push_back(card);
    }
    // The layout items of every card are then dropped without deleting their widgets, and the row
    // is refilled in the new order, so reused cards move to their new places.
    for (CompareCard* gone : std::as_const(kept)) delete gone;
    while (m_rowLayout->count() > 0) delete m_rowLayout->takeAt(0);
    // Qt leaves a child added to an already visible parent hidden until it is shown, so each card
    // is shown here.
    for (CompareCard* card : next) {
        m_rowLayout->addWidget(card);
        card->show();
    }
    m_cards = std::move(next);
    // Widths depend on the count, so a new card set is laid out now rather than at the next
    // viewport resize.
    layoutCards();
}

// With no cards the row just fills the viewport. Otherwise each card gets the floored equal share,
// never below 300. The row is the cards plus 16-point margins and 14-point gaps, or the viewport
// if wider. Example: 1000 wide with 3 cards gives cards of 313 and a row of 1000. With 4 cards the
// share falls under 300, so cards are 300 and the row is 1274, which scrolls.
void CompareView::layoutCards() {
    const QSize area = m_scroll->viewport()->size();
    const int n = static_cast<int>(m_cards.size());
    if (n == 0) {
        m_row->resize(area);
        return;
    }
    const double width = View::cardWidth(area.width(), n);
    const int cardWidth = static_cast<int>(std::floor(width));
    for (CompareCard* card : m_cards) card->setFixedWidth(cardWidth);
    // 32 and 14 repeat the row layout's margins and spacing and the presenter's kPadding and
    // kSpacing; all of them must change together.
    const int rowWidth = std::max(area.width(), 32 + n * cardWidth + (n - 1) * 14);
    // The height follows the viewport because vertical scrolling is off; max keeps an invalid
    // negative size at zero.
    m_row->setFixedSize(rowWidth, std::max(0, area.height()));
}

// Returns the base result, so the resize still reaches the viewport; the filter only adds the
// relayout.
bool CompareView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) layoutCards();
    return QWidget::eventFilter(watched, event);
}
