/*
 * Draws an image placed by ImagePlacement, keeping one smoothly scaled pixmap per image and
 * device-pixel size.
 */
#include "ui/culling/fitted_image.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

QRectF FittedImage::draw(QPainter& painter, const QRectF& area, const QImage& image, Mode mode,
                         qreal opacity) {
    const QRectF target = ImagePlacement::placed(image.size(), area, mode);
    if (target.isEmpty()) return {};
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The size is taken in device pixels, at least 1 × 1. A width of 100.4 at ratio 2 gives
    // round(200.8) = 201.
    const QSize pixels(std::max(1, static_cast<int>(std::round(target.width() * ratio))),
                       std::max(1, static_cast<int>(std::round(target.height() * ratio))));
    if (m_key != image.cacheKey() || m_pixels != pixels) {
        // Ignoring the aspect ratio is safe because the target already has the image's
        // proportions.
        m_pixmap = QPixmap::fromImage(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // The ratio makes the pixmap's logical size match the target.
        m_pixmap.setDevicePixelRatio(ratio);
        m_key = image.cacheKey();
        m_pixels = pixels;
    }
    painter.save();
    painter.setOpacity(opacity);
    painter.drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
    painter.restore();
    return target;
}

void FittedImage::clear() {
    m_key = 0;
    // The empty size can never equal the at-least 1 × 1 size of a draw, so the next draw always
    // rebuilds.
    m_pixels = QSize();
    m_pixmap = QPixmap();
}
