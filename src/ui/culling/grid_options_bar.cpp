#include "ui/culling/grid_options_bar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "library/library_model.h"
#include "ui/culling/option_chip.h"
#include "ui/kit/theme.h"

namespace {

QLabel* barLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(label, TextStyle::callout);
    Theme::setTone(label, TextTone::tertiary);
    return label;
}

}  // namespace

GridOptionsBar::GridOptionsBar(LibraryModel& model, QWidget* parent)
    : SidewaysScrollArea(parent), m_model(model) {
    setFixedHeight(kHeight);
    Theme::setSurface(this, Surface::panel);

    auto* row = new QWidget;
    Theme::setSurface(row, Surface::panel);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);
    layout->addWidget(barLabel(QStringLiteral("Mostrar")));
    m_stacks = new OptionChip(QStringLiteral("Rajadas empilhadas"), QStringLiteral("só a melhor aparece"),
                              [this] { toggleOption(m_model, Option::stacksBursts); });
    m_hidesRejected = new OptionChip(QStringLiteral("Esconder rejeitadas"), std::nullopt,
                                     [this] { toggleOption(m_model, Option::hidesRejected); });
    m_onlyIssues = new OptionChip(QStringLiteral("Só com problema"), std::nullopt,
                                  [this] { toggleOption(m_model, Option::onlyIssues); });
    m_byTime = new OptionChip(QStringLiteral("Hora da foto"), std::nullopt,
                              [this] { m_model.setGridSortsByScore(false); });
    m_byScore = new OptionChip(QStringLiteral("Melhores primeiro"), std::nullopt,
                               [this] { m_model.setGridSortsByScore(true); });
    for (OptionChip* chip : {m_stacks, m_hidesRejected, m_onlyIssues}) layout->addWidget(chip);
    layout->addSpacing(18);
    layout->addWidget(barLabel(QStringLiteral("Ordenar")));
    layout->addWidget(m_byTime);
    layout->addWidget(m_byScore);
    layout->addStretch(1);
    setWidget(row);

    for (auto signal : {&LibraryModel::gridStacksBurstsChanged, &LibraryModel::gridHidesRejectedChanged,
                        &LibraryModel::gridOnlyIssuesChanged, &LibraryModel::gridSortsByScoreChanged})
        connect(&m_model, signal, this, &GridOptionsBar::refresh);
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
    model.repairSelection();
}

OptionChip* GridOptionsBar::chip(const QString& title) const {
    for (OptionChip* chip : {m_stacks, m_hidesRejected, m_onlyIssues, m_byTime, m_byScore})
        if (chip->title() == title) return chip;
    return nullptr;
}

void GridOptionsBar::refresh() {
    m_stacks->setOn(m_model.gridStacksBursts());
    m_hidesRejected->setOn(m_model.gridHidesRejected());
    m_onlyIssues->setOn(m_model.gridOnlyIssues());
    m_byTime->setOn(!m_model.gridSortsByScore());
    m_byScore->setOn(m_model.gridSortsByScore());
}
