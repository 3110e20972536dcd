/*
 * Computes the grid's column count, cell size and left edge once in the constructor. The other
 * methods are arithmetic on those values, mapping indices to rects, and points or vertical bands
 * back to indices.
 */
#include "ui/culling/grid_geometry.h"

#include <algorithm>
#include <cmath>

double GridGeometry::usableThumbSize(double stored) {
    if (!std::isfinite(stored)) return kThumbSizeDefault;
    return std::clamp(stored, kThumbSizeMinimum, kThumbSizeMaximum);
}

GridGeometry::GridGeometry(double viewportWidth, double thumbSize, double captionHeight,
                           bool reservesStackRoom)
    : m_captionHeight(std::max(0.0, captionHeight)), m_lift(reservesStackRoom ? kStackLift : 0) {
    const double minimum = usableThumbSize(thumbSize);
    const double maximum = kMaximumFactor * minimum;
    const double available = std::isfinite(viewportWidth) ? std::max(1.0, viewportWidth - 2 * kPadding) : 1.0;
    // Example for a thumbnail size of 100 in a 242-wide viewport: 210 is available, floor(224 /
    // 114) gives 1 column, its 210 share is capped at 150, and the block is centred at 16 + 30 =
    // 46.
    m_columns = std::max(1, static_cast<int>(std::floor((available + kSpacing) / (minimum + kSpacing))));
    const double share = (available - kSpacing * (m_columns - 1)) / m_columns;
    m_cellWidth = std::min(share, maximum);
    const double block = m_columns * m_cellWidth + (m_columns - 1) * kSpacing;
    m_left = kPadding + std::max(0.0, (available - block) / 2);
    m_cellHeight = m_lift + m_cellWidth + kCaptionGap + m_captionHeight;
}

int GridGeometry::rowCount(int count) const {
    return count <= 0 ? 0 : (count + m_columns - 1) / m_columns;
}

double GridGeometry::contentHeight(int count) const {
    const int rows = rowCount(count);
    // An empty grid is only its top and bottom padding.
    if (rows == 0) return 2 * kPadding;
    return 2 * kPadding + rows * m_cellHeight + (rows - 1) * kSpacing;
}

double GridGeometry::rowTop(int row) const {
    return kPadding + row * (m_cellHeight + kSpacing);
}

QRectF GridGeometry::cellRect(int index) const {
    const int row = index / m_columns;
    const int column = index % m_columns;
    return {m_left + column * (m_cellWidth + kSpacing), rowTop(row), m_cellWidth, m_cellHeight};
}

QRectF GridGeometry::squareRect(int index) const {
    const QRectF cell = cellRect(index);
    return {cell.left(), cell.top() + m_lift, m_cellWidth, m_cellWidth};
}

QRectF GridGeometry::captionRect(int index) const {
    const QRectF square = squareRect(index);
    return {square.left(), square.bottom() + kCaptionGap, m_cellWidth, m_captionHeight};
}

int GridGeometry::indexAt(const QPointF& point, int count) const {
    // Points above the top padding or left of the first column hit nothing.
    if (count <= 0 || point.y() < kPadding || point.x() < m_left) return -1;
    const double pitchX = m_cellWidth + kSpacing;
    const double pitchY = m_cellHeight + kSpacing;
    const int column = static_cast<int>(std::floor((point.x() - m_left) / pitchX));
    const int row = static_cast<int>(std::floor((point.y() - kPadding) / pitchY));
    if (column >= m_columns) return -1;
    // The remainder within each pitch separates a cell from the spacing after it; a point past the
    // last photo is caught by the index check.
    if (point.x() - m_left - column * pitchX >= m_cellWidth) return -1;  // in a gap
    if (point.y() - kPadding - row * pitchY >= m_cellHeight) return -1;
    const int index = row * m_columns + column;
    return index < count ? index : -1;
}

std::pair<int, int> GridGeometry::indicesBetween(double top, double bottom, int count) const {
    const int rows = rowCount(count);
    if (rows == 0 || bottom <= top) return {0, 0};
    const double pitchY = m_cellHeight + kSpacing;
    // Rows are clamped to 0..rows, and the +1 puts the row holding bottom inside the half-open
    // range. With a row pitch of 264, top 0 and bottom 100 give rows 0 to 1, which is the first
    // row's indices.
    const int firstRow = std::clamp(static_cast<int>(std::floor((top - kPadding) / pitchY)), 0, rows);
    const int lastRow = std::clamp(static_cast<int>(std::floor((bottom - kPadding) / pitchY)) + 1, 0, rows);
    if (firstRow >= lastRow) return {0, 0};
    return {firstRow * m_columns, std::min(count, lastRow * m_columns)};
}
