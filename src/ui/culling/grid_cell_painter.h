#pragma once

// Draws one cell of the photo grid: the stack's second card, the thumbnail
// square with its rejection veil, pick bar, issue dot, stack badge, colour
// dot and selection ring, and the caption row with the stars.
//
// Main thread (fonts and symbols of the theme).

#include <QPixmap>
#include <QRectF>
#include <QString>

#include "analysis/photo_item.h"
#include "ui/culling/grid_cell_presenter.h"

class QPainter;

struct GridCellLook {
    const PhotoItem* item = nullptr;
    bool isSelected = false;
    const PhotoGroup* stack = nullptr;  // a group of two photos or more, or null
    QString caption;
    GridCellPresenter::IssueDot issueDot = GridCellPresenter::IssueDot::none;
    QPixmap square;  // composeSquare() of the thumbnail; null draws the empty square
    qreal spinnerPhase = 0;
};

namespace GridCellPainter {

void paint(QPainter& painter, const QRectF& square, const QRectF& caption, const GridCellLook& look);

// The square of a cell as one image, `side` points at `devicePixelRatio`:
// the panel colour with the thumbnail fitted in it (faded and crossed out for
// a rejected photo), its corners rounded. Made once per thumbnail and size.
QPixmap composeSquare(const QImage& thumbnail, qreal side, qreal devicePixelRatio, bool rejected);

// Where the issue dot and the colour dot of a cell lie (for tooltips).
QRectF issueDotRect(const QRectF& square, const GridCellLook& look);
QRectF colorDotRect(const QRectF& square);

}  // namespace GridCellPainter
