#pragma once

// One row of the filter sidebar: the filter's symbol, its title and its photo
// count with pt-BR grouping (in the accent colour when asked), on a faint
// highlight with a gold border while its filter is the current one. The whole
// padded row takes clicks. Main thread.

#include "ui/main_window/framed_button.h"
#include "ui/main_window/sidebar_presenter.h"

class QLabel;
class SteadyLabel;
class SymbolView;

class FilterRow : public FramedButton {
    Q_OBJECT
  public:
    explicit FilterRow(const SidebarPresenter::Row& row, QWidget* parent = nullptr);

    // Shows the row's state; the filter stays the one it was made for.
    void setRow(const SidebarPresenter::Row& row);
    const SidebarPresenter::Row& rowState() const { return m_row; }
    QString countText() const;

  private:
    SidebarPresenter::Row m_row;
    SymbolView* m_symbol;
    QLabel* m_title;
    SteadyLabel* m_count;  // follows every mark; the same width lays nothing out
};
