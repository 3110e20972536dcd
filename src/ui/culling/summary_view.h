#pragma once

// The summary in the detail area: the culling card, at most 860 wide with a
// 40-point margin, centred, in a vertically scrolling area on the canvas.
// The card follows the model (marks, groups, culling time, exports).
// Main thread.

#include <QScrollArea>

#include "ui/culling/culling_services.h"

class SummaryCard;

class SummaryView final : public QScrollArea {
    Q_OBJECT
  public:
    explicit SummaryView(const CullingServices& services, QWidget* parent = nullptr);

    SummaryCard& card() { return *m_card; }

  private:
    SummaryCard* m_card;
};
