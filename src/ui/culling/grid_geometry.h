#pragma once

// Where the photo grid puts its cells. Columns are at least the thumbnail
// size and at most 1.5 times it wide, 14 apart: as many as fit at the minimum
// width share the row, none wider than the maximum, and the block of columns
// is centred. The grid has 16 of padding on every side and 14 between rows.
// A cell is its square, 6 of space and the caption line, with 5 more above
// the square while stacked bursts are shown (room for the stack's second
// card), so every row has the same height and the grid is laid out without
// reading any photo.
//
// Pure; any thread.

#include <QPointF>
#include <QRectF>
#include <utility>

#include "ui/kit/preferences.h"

class GridGeometry {
  public:
    static constexpr double kPadding = 16;
    static constexpr double kSpacing = 14;
    static constexpr double kCaptionGap = 6;
    static constexpr double kStackLift = 5;
    static constexpr double kMaximumFactor = 1.5;

    // The slider's range and default; a stored size outside it (edited by
    // hand: zero, negative, not a number) is brought into it.
    static constexpr double kThumbSizeMinimum = Preferences::kGridThumbSizeMinimum;
    static constexpr double kThumbSizeMaximum = Preferences::kGridThumbSizeMaximum;
    static constexpr double kThumbSizeDefault = Preferences::kGridThumbSizeDefault;
    static double usableThumbSize(double stored);

    GridGeometry(double viewportWidth, double thumbSize, double captionHeight, bool reservesStackRoom);

    int columns() const { return m_columns; }
    double cellWidth() const { return m_cellWidth; }
    double cellHeight() const { return m_cellHeight; }
    // x of the first column.
    double left() const { return m_left; }

    int rowCount(int count) const;
    double contentHeight(int count) const;
    // The whole cell of the index-th photo (stack room, square and caption).
    QRectF cellRect(int index) const;
    // Its thumbnail square.
    QRectF squareRect(int index) const;
    // Its caption line.
    QRectF captionRect(int index) const;
    // The photo whose cell holds the point, or -1.
    int indexAt(const QPointF& point, int count) const;
    // The indices [first, last) of the cells that meet the band from `top` to
    // `bottom` (whole rows); an empty range when none does.
    std::pair<int, int> indicesBetween(double top, double bottom, int count) const;

  private:
    double rowTop(int row) const;

    int m_columns = 1;
    double m_cellWidth = 0;
    double m_cellHeight = 0;
    double m_captionHeight = 0;
    double m_lift = 0;
    double m_left = kPadding;
};
