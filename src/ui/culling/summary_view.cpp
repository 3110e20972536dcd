/*
 * Shows one SummaryCard with its action row in a borderless scroll area that scrolls only
 * vertically. The card is centred and no wider than the clipboard image, with a 40-point margin
 * around it. It refreshes on five model signals.
 */
#include "ui/culling/summary_view.h"

#include <QVBoxLayout>

#include "library/library_model.h"
#include "ui/culling/summary_card.h"
#include "ui/kit/centred_row.h"
#include "ui/kit/theme.h"

SummaryView::SummaryView(const CullingServices& services, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Theme::setSurface(this, Surface::canvas);
    auto* page = new QWidget;
    page->setAttribute(Qt::WA_StyledBackground);
    Theme::setSurface(page, Surface::canvas);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(40, 40, 40, 40);
    m_card = new SummaryCard(services, true);
    column->addLayout(centredRow(m_card, SummaryCard::kImageWidth));
    // The stretch holds the card at the top when it is shorter than the viewport.
    column->addStretch(1);
    setWidget(page);

    LibraryModel& model = services.model;
    // Each of these signals makes the card re-read every figure from the model.
    for (auto signal :
         {&LibraryModel::itemsChanged, &LibraryModel::groupsChanged, &LibraryModel::activeSecondsChanged,
          &LibraryModel::folderNameChanged, &LibraryModel::isExportingChanged})
        connect(&model, signal, m_card, &SummaryCard::refresh);
}
