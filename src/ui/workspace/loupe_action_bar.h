#pragma once

// The row of marking chips under the filmstrip: flag, reject, clear, stars,
// colour labels, automatic advance and zoom, each with the key that does the
// same in the keyboard layer. Every chip acts on the photo shown in the loupe
// and leaves the selection where it is, except "Limpar", which clears the
// flags of the selection and, with automatic advance on, moves to the next
// photo. Every chip stays whole and clickable at every width: a bar too
// narrow for every text folds the least used chips to their key caps (zoom,
// automatic advance, clear, reject, pick), and one too narrow even then wraps
// onto further rows (ActionBarLayout). Main thread.

#include <QWidget>
#include <vector>

#include "analysis/color_label.h"
#include "analysis/photo_item.h"
#include "ui/workspace/action_bar_layout.h"

class ActionChip;
class LibraryModel;
class RatingStars;
class ColorDotButton;

class LoupeActionBar final : public QWidget {
    Q_OBJECT
  public:
    // `labels`: the colour labels offered, in order.
    LoupeActionBar(LibraryModel& model, const PhotoItem& item, std::vector<ColorLabel> labels,
                   QWidget* parent = nullptr);

    void setItem(const PhotoItem& item);

    // The "Limpar" action: successor first, then the mark, then the move.
    void unflag();

    ActionChip* chip(int index) const;  // 0 … 6, left to right
    RatingStars* stars() const { return m_stars; }
    std::vector<ColorDotButton*> colorDots() const { return m_dots; }

    static constexpr int kHeight = ActionBarLayout::kRowHeight;  // one row

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refresh();
    // Folds and places the chips for the bar's width; the height follows the rows.
    void arrange();

    LibraryModel& m_model;
    PhotoItem m_item;
    std::vector<ActionChip*> m_chips;
    RatingStars* m_stars;
    std::vector<ColorDotButton*> m_dots;
};
