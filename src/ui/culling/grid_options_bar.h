#pragma once

// The bar above the grid: what the grid shows ("Rajadas empilhadas",
// "Esconder rejeitadas", "Só com problema") and its order ("Hora da foto" or
// "Melhores primeiro"). The switches live in the library model; flipping a
// show switch repairs the selection so that it stays on a visible photo.
// Main thread.

#include "ui/kit/sideways_scroll_area.h"

class LibraryModel;
class ActionChip;

class GridOptionsBar final : public SidewaysScrollArea {
    Q_OBJECT
  public:
    explicit GridOptionsBar(LibraryModel& model, QWidget* parent = nullptr);

    // Flips one of the show switches and repairs the selection.
    enum class Option { stacksBursts, hidesRejected, onlyIssues };
    static void toggleOption(LibraryModel& model, Option option);

    ActionChip* chip(const QString& title) const;

    static constexpr int kHeight = 50;

  private:
    void refresh();

    LibraryModel& m_model;
    ActionChip* m_stacks;
    ActionChip* m_hidesRejected;
    ActionChip* m_onlyIssues;
    ActionChip* m_byTime;
    ActionChip* m_byScore;
};
