#pragma once

// The bar below the grid: marking chips for the selected photo (flag,
// rejection, stars), the chips that open it in the loupe or the compare
// view, the legend of the cell markings, the count of photos in the grid and
// the thumbnail size slider. In a window too narrow for them, the chips and
// the legend scroll sideways. Without a selected photo the chips do nothing.
// Main thread.

#include <QWidget>
#include <cstdint>

class ActionChip;
class LibraryModel;
class QLabel;
class QSlider;
class RatingStars;

class GridActionBar final : public QWidget {
    Q_OBJECT
  public:
    explicit GridActionBar(LibraryModel& model, QWidget* parent = nullptr);

    void setCount(std::int64_t count);
    // The slider's value; moving it writes the preference "gridThumbSize".
    void setThumbSize(double size);

    // Sets (or, when it already is n, clears) the selected photo's rating.
    static void setRating(LibraryModel& model, int n);
    static QString countText(std::int64_t count);

    ActionChip* chip(const QString& text) const;
    QSlider* slider() const { return m_slider; }
    QLabel* countLabel() const { return m_count; }
    RatingStars* stars() const { return m_stars; }

    static constexpr int kHeight = 48;

  private:
    void refresh();

    LibraryModel& m_model;
    ActionChip* m_pick;
    ActionChip* m_reject;
    ActionChip* m_loupe;
    ActionChip* m_compare;
    RatingStars* m_stars;
    QLabel* m_count;
    QSlider* m_slider;
};
