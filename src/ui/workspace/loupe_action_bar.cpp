/*
 * Builds the loupe's row of seven chips (pick, reject, clear, stars, colour dots, automatic
 * advance, zoom) and keeps them in m_chips in that order. Each chip calls LibraryModel for the
 * shown photo's id. refresh() takes each chip's active state and text from ActionBarChips::of for
 * the current item and the auto-advance setting. It runs at construction, on setItem and whenever
 * the model's auto-advance changes. On every resize, arrange() passes each chip's unfolded and
 * folded widths to ActionBarLayout, folds chips in kFoldOrder and sets the bar's fixed height to
 * the rows the layout needs.
 */
#include "ui/workspace/loupe_action_bar.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include "library/library_model.h"
#include "library/workspace_state.h"
#include "ui/kit/action_chip.h"
#include "ui/kit/rating_stars.h"
#include "ui/kit/theme.h"
#include "ui/workspace/action_bar_chips.h"
#include "ui/workspace/color_dot_button.h"
#include "ui/workspace/verdict_presenter.h"

LoupeActionBar::LoupeActionBar(LibraryModel& model, const PhotoItem& item, std::vector<ColorLabel> labels,
                               QWidget* parent)
    : QWidget(parent), m_model(model), m_item(item) {
    // Starts at one row; arrange() sets the fixed height again from the layout's row count once
    // the bar is resized.
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Theme::setSurface(this, Surface::panel);
    // The chips are direct children of the bar with no layout, so arrange() can place each one
    // with setGeometry.
    QWidget* content = this;

    const ActionBarChips c = ActionBarChips::of(item, model.autoAdvance());
    // Each call appends to m_chips, so the order of the textChip and push_back calls below fixes
    // the indices that refresh's specs array, chip() and kFoldOrder rely on.
    auto textChip = [&](const ActionBarChip& entry, std::function<void()> action) {
        auto* chip = new ActionChip(entry.key, entry.text, content);
        chip->keepRoomFor(entry.texts);  // a mark moves no chip
        chip->setAction(std::move(action));
        m_chips.push_back(chip);
    };
    // Reads m_item.id at click time, not at construction, so after setItem the chip acts on the
    // new photo.
    textChip(c.pick, [this] { m_model.togglePick({m_item.id}); });
    textChip(c.reject, [this] { m_model.toggleReject({m_item.id}); });
    textChip(c.clear, [this] { unflag(); });

    // The clicked star count passes through VerdictPresenter::clampedStar before it reaches the
    // model.
    m_stars = new RatingStars(static_cast<int>(item.rating), 14, [this](int n) {
        m_model.toggleRating({m_item.id}, VerdictPresenter::clampedStar(n));
    });
    m_chips.push_back(new ActionChip(c.stars.key, m_stars, content));

    // Created without a parent and handed to the labels chip; each dot toggles its own label on
    // the current item.
    auto* dots = new QWidget;
    auto* dotRow = new QHBoxLayout(dots);
    dotRow->setContentsMargins(0, 0, 0, 0);
    dotRow->setSpacing(7);
    for (ColorLabel label : labels) {
        auto* dot = new ColorDotButton(label, dots);
        connect(dot, &QAbstractButton::clicked, this,
                [this, label] { m_model.toggleColorLabel({m_item.id}, label); });
        dotRow->addWidget(dot, 0, Qt::AlignVCenter);
        m_dots.push_back(dot);
    }
    m_chips.push_back(new ActionChip(c.labels.key, dots, content));

    // Only flips the model's setting; the autoAdvanceChanged connection below then refreshes the
    // chips' texts and states.
    textChip(c.autoAdvance, [this] { m_model.setAutoAdvance(!m_model.autoAdvance()); });
    textChip(c.zoom, [this] {
        m_model.workspace().setLoupeCommand(LoupeCommand::make(LoupeCommand::Kind::toggleZoom));
    });

    connect(&m_model, &LibraryModel::autoAdvanceChanged, this, &LoupeActionBar::refresh);
    // Called once here because the connection only reports later changes.
    refresh();
}

ActionChip* LoupeActionBar::chip(int index) const {
    // Gives nullptr outside 0 … size-1, e.g. chip(7) or chip(-1) with seven chips.
    return index >= 0 && index < static_cast<int>(m_chips.size()) ? m_chips[index] : nullptr;
}

void LoupeActionBar::setItem(const PhotoItem& item) {
    m_item = item;
    refresh();
}

void LoupeActionBar::unflag() {
    // Asks for the successor before unflag changes the marks; when it yields nothing, the
    // selection is left as it is. The flags cleared are those of the selection, not only m_item.
    const std::optional<QUuid> next = m_model.nextAfterMark(false);
    m_model.unflag(m_model.selectedIDs());
    if (next) m_model.setSelection(next);
}

void LoupeActionBar::refresh() {
    const ActionBarChips c = ActionBarChips::of(m_item, m_model.autoAdvance());
    // Same order as m_chips; the loop below indexes both by i, so the two must stay in step.
    const ActionBarChip* specs[] = {&c.pick,   &c.reject,      &c.clear, &c.stars,
                                    &c.labels, &c.autoAdvance, &c.zoom};
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setActive(specs[i]->isActive);
        // An empty text keeps the chip's current text.
        if (!specs[i]->text.isEmpty()) m_chips[i]->setChipText(specs[i]->text);
    }
    m_stars->setRating(static_cast<int>(m_item.rating));
    // Only the dot whose label equals the item's colour label is marked current; none when the
    // item has a label with no dot.
    for (ColorDotButton* dot : m_dots) dot->setCurrent(m_item.colorLabel == dot->label());
}

namespace {

// The chips' indices, least used first: what folds first in a narrow bar.
const std::vector<int> kFoldOrder = {6, 5, 2, 1, 0};  // zoom, automatic advance, clear, reject, pick

// One layout entry per chip, in m_chips order, from the chip's unfolded and folded widths.
std::vector<ActionBarLayout::Chip> specsOf(const std::vector<ActionChip*>& chips) {
    std::vector<ActionBarLayout::Chip> specs;
    for (const ActionChip* chip : chips) specs.push_back({chip->unfoldedWidth(), chip->foldedWidth()});
    return specs;
}

}  // namespace

QSize LoupeActionBar::sizeHint() const {
    // With no fold order and unlimited width, nothing folds. QRect::right() is one less than the
    // edge, so the hint is the last chip's edge plus the padding, or 0 with no chips.
    const ActionBarLayout one =
        ActionBarLayout::arrange(specsOf(m_chips), {}, QWIDGETSIZE_MAX, ActionChip::kHeight);
    return {one.places.empty() ? 0 : one.places.back().right() + 1 + ActionBarLayout::kPadding, kHeight};
}

QSize LoupeActionBar::minimumSizeHint() const {
    // The widest chip folded: any narrower bar would cut it.
    int widest = 0;
    for (const ActionChip* chip : m_chips) widest = std::max(widest, chip->foldedWidth());
    return {widest + 2 * ActionBarLayout::kPadding, kHeight};
}

void LoupeActionBar::resizeEvent(QResizeEvent* event) {
    // The base handler runs first; arrange() reads the new width().
    QWidget::resizeEvent(event);
    arrange();
}

void LoupeActionBar::arrange() {
    const ActionBarLayout layout =
        ActionBarLayout::arrange(specsOf(m_chips), kFoldOrder, width(), ActionChip::kHeight);
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setFolded(layout.folded[i]);
        // Unchanged rectangles are skipped, so a resize that keeps the layout moves no chip.
        if (m_chips[i]->geometry() != layout.places[i]) m_chips[i]->setGeometry(layout.places[i]);
    }
    // Follows the layout's rows; compared first, so an unchanged height sets nothing.
    if (height() != layout.height) setFixedHeight(layout.height);
}
