/*
 * Builds a sideways-scrolling row of capsule chips bound to the library model's grid switches.
 * Each show chip flips its switch through toggleOption, which then repairs the selection; the two
 * order chips set the sort directly. The chips hold no state of their own: refresh copies the
 * model's four switches into them whenever one of its change signals fires, and once at
 * construction.
 */
#include "ui/culling/grid_options_bar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "library/library_model.h"
#include "ui/kit/action_chip.h"
#include "ui/kit/theme.h"

namespace {

QLabel* barLabel(const QString& text) {
    auto* label = new QLabel(text);
    // Plain text, so the label's title is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(label, TextStyle::callout);
    Theme::setTone(label, TextTone::tertiary);
    return label;
}

// A toggle of the bar: a capsule whose whole shape runs `action`.
ActionChip* optionChip(const QString& title, std::function<void()> action) {
    auto* chip = new ActionChip(std::nullopt, title);
    chip->setOutline(ActionChip::Outline::capsule);
    chip->setAction(std::move(action));
    return chip;
}

}  // namespace

GridOptionsBar::GridOptionsBar(LibraryModel& model, QWidget* parent)
    : SidewaysScrollArea(parent), m_model(model) {
    setFixedHeight(kHeight);
    Theme::setSurface(this, Surface::panel);

    // The chips sit on an inner row widget that the scroll area holds, so in a narrow window they
    // scroll sideways.
    auto* row = new QWidget;
    Theme::setSurface(row, Surface::panel);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);
    layout->addWidget(barLabel(QStringLiteral("Mostrar")));
    m_stacks = optionChip(QStringLiteral("Rajadas empilhadas"),
                          [this] { toggleOption(m_model, Option::stacksBursts); });
    m_stacks->setDetail(QStringLiteral("só a melhor aparece"));
    m_hidesRejected = optionChip(QStringLiteral("Esconder rejeitadas"),
                                 [this] { toggleOption(m_model, Option::hidesRejected); });
    m_onlyIssues =
        optionChip(QStringLiteral("Só com problema"), [this] { toggleOption(m_model, Option::onlyIssues); });
    m_byTime = optionChip(QStringLiteral("Hora da foto"), [this] { m_model.setGridSortsByScore(false); });
    m_byScore =
        optionChip(QStringLiteral("Melhores primeiro"), [this] { m_model.setGridSortsByScore(true); });
    for (ActionChip* chip : {m_stacks, m_hidesRejected, m_onlyIssues}) layout->addWidget(chip);
    layout->addSpacing(18);
    layout->addWidget(barLabel(QStringLiteral("Ordenar")));
    layout->addWidget(m_byTime);
    layout->addWidget(m_byScore);
    // The trailing stretch keeps the chips packed to the left when the bar is wider than they
    // need.
    layout->addStretch(1);
    setWidget(row);

    for (auto signal : {&LibraryModel::gridStacksBurstsChanged, &LibraryModel::gridHidesRejectedChanged,
                        &LibraryModel::gridOnlyIssuesChanged, &LibraryModel::gridSortsByScoreChanged})
        connect(&m_model, signal, this, &GridOptionsBar::refresh);
    // Sets the chips from the model's current switches before any change signal has arrived.
    refresh();
}

void GridOptionsBar::toggleOption(LibraryModel& model, Option option) {
    switch (option) {
        case Option::stacksBursts:
            model.setGridStacksBursts(!model.gridStacksBursts());
            break;
        case Option::hidesRejected:
            model.setGridHidesRejected(!model.gridHidesRejected());
            break;
        case Option::onlyIssues:
            model.setGridOnlyIssues(!model.gridOnlyIssues());
            break;
    }
    // Runs after every flip; the order chips never call it.
    model.repairSelection();
}

// Matches by chip text in the bar's own order and returns the first match, or null if no chip has
// that title.
ActionChip* GridOptionsBar::chip(const QString& title) const {
    for (ActionChip* chip : {m_stacks, m_hidesRejected, m_onlyIssues, m_byTime, m_byScore})
        if (chip->chipText() == title) return chip;
    return nullptr;
}

void GridOptionsBar::refresh() {
    m_stacks->setActive(m_model.gridStacksBursts());
    m_hidesRejected->setActive(m_model.gridHidesRejected());
    m_onlyIssues->setActive(m_model.gridOnlyIssues());
    // Both order chips are set from one switch, so exactly one of them is active.
    m_byTime->setActive(!m_model.gridSortsByScore());
    m_byScore->setActive(m_model.gridSortsByScore());
}
