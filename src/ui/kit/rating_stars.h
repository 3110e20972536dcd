#pragma once

// A row of five stars, 1 px apart: star n is lit (filled, brandGold) when n is
// at most the rating, otherwise outlined in the secondary foreground at 0.45.
// `size` is the glyph's text size. With `onSet` every star is a button that
// calls onSet(n) — always n, also when n is the current rating: the caller
// decides what a click does. Without it the stars are plain glyphs.
//
// The widget never changes a rating itself. Main thread.

#include <QWidget>
#include <functional>

class RatingStars : public QWidget {
    Q_OBJECT
  public:
    using OnSet = std::function<void(int)>;

    RatingStars(int rating, qreal size, OnSet onSet = {}, QWidget* parent = nullptr);

    int rating() const { return m_rating; }
    void setRating(int rating);
    qreal starSize() const { return m_size; }
    void setOnSet(OnSet onSet);
    bool isInput() const { return static_cast<bool>(m_onSet); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The row's size at a glyph size; the row drawn from `topLeft`.
    static QSizeF sizeFor(qreal size);
    static void paint(QPainter& painter, const QPointF& topLeft, int rating, qreal size);
    // The star (1…5) under `point`, relative to the row's top left; 0 for none.
    static int starAt(const QPointF& point, qreal size);
    // The number of lit stars for a rating: the rating limited to 0…5.
    static int litCount(int rating);

    // Texts: the row's accessibility label and a star button's tooltip.
    static QString accessibleLabel(int rating);
    static QString starToolTip(int star);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QPointF origin() const;

    int m_rating;
    qreal m_size;
    OnSet m_onSet;
};
