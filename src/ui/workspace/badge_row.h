#pragma once

// The analysis panel's state badges: capsules of semibold caption text in the
// badge's colour on that colour at 0.18, 8 apart, in order. A row that does
// not fit the panel's width goes on below rather than clipping a badge.
// Main thread.

#include <QWidget>
#include <vector>

#include "ui/workspace/analysis_presenter.h"

class BadgeRow final : public QWidget {
    Q_OBJECT
  public:
    explicit BadgeRow(std::vector<AnalysisPresenter::Badge> badges, QWidget* parent = nullptr);

    const std::vector<AnalysisPresenter::Badge>& badges() const { return m_badges; }
    // Where each badge goes in a row of `width`.
    std::vector<QRectF> layoutFor(qreal width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSizeF badgeSize(const AnalysisPresenter::Badge& badge) const;

    std::vector<AnalysisPresenter::Badge> m_badges;
};
