#include "ui/culling/fitted_image.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

QRectF FittedImage::placed(const QRectF& area, const QSize& image, Mode mode) {
    if (image.isEmpty() || area.isEmpty()) return {};
    const qreal sx = area.width() / image.width();
    const qreal sy = area.height() / image.height();
    const qreal scale = mode == Mode::fill ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF size(image.width() * scale, image.height() * scale);
    return {area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(), size.height()};
}

QRectF FittedImage::draw(QPainter& painter, const QRectF& area, const QImage& image, Mode mode, qreal opacity) {
    const QRectF target = placed(area, image.size(), mode);
    if (target.isEmpty()) return {};
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QSize pixels(std::max(1, static_cast<int>(std::round(target.width() * ratio))),
                       std::max(1, static_cast<int>(std::round(target.height() * ratio))));
    if (m_key != image.cacheKey() || m_pixels != pixels) {
        m_pixmap = QPixmap::fromImage(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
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
    m_pixels = QSize();
    m_pixmap = QPixmap();
}
