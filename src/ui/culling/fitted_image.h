#pragma once

// Draws an image scaled into an area by one factor for its width and height,
// either fitting inside it (the whole image shows) or filling it (the overflow is
// cut off by the caller's clip), centred. The smoothly scaled copy of the
// size last drawn is kept, so redrawing the same image costs one copy.
// Main thread.

#include <QImage>
#include <QPixmap>
#include <QRectF>

#include "ui/kit/image_placement.h"

class QPainter;

class FittedImage {
  public:
    using Mode = ImagePlacement::Mode;

    // Returns where the image was drawn; an empty rectangle for a null image or area.
    QRectF draw(QPainter& painter, const QRectF& area, const QImage& image, Mode mode, qreal opacity = 1.0);
    void clear();

  private:
    qint64 m_key = 0;
    QSize m_pixels;
    QPixmap m_pixmap;
};
