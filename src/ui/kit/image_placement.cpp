/*
 * Computes one uniform scale factor from the image and box sizes, then the scaled size from that
 * factor, then the centred rectangle from that size; each step calls the one before it.
 */
#include "ui/kit/image_placement.h"

#include <algorithm>
#include <cmath>

namespace ImagePlacement {

namespace {
// Rejects zero, negative, NaN and infinite values, so no division below is by zero.
bool positive(qreal v) {
    return std::isfinite(v) && v > 0;
}
}  // namespace

qreal scale(const QSizeF& image, const QSizeF& box, Mode mode) {
    if (!positive(image.width()) || !positive(image.height()) || !positive(box.width()) ||
        !positive(box.height()))
        return 0;
    const qreal sx = box.width() / image.width();
    const qreal sy = box.height() / image.height();
    // For example, a 200 × 100 image in a 100 × 100 box gives sx 0.5 and sy 1; fit takes 0.5 (100
    // × 50) and fill takes 1 (200 × 100).
    return mode == Mode::fill ? std::max(sx, sy) : std::min(sx, sy);
}

QSizeF size(const QSizeF& image, const QSizeF& box, Mode mode) {
    const qreal s = scale(image, box, mode);
    if (s <= 0) return {0, 0};
    return {image.width() * s, image.height() * s};
}

QRectF placed(const QSizeF& image, const QRectF& area, Mode mode) {
    const QSizeF shown = size(image, area.size(), mode);
    if (shown.isEmpty()) return {};
    return {area.center().x() - shown.width() / 2, area.center().y() - shown.height() / 2, shown.width(),
            shown.height()};
}

}  // namespace ImagePlacement
