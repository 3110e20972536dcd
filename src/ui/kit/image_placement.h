#pragma once

// An image's size and place in an area, scaled by one factor for its width
// and its height: `fit` scales it to lie wholly inside (the whole image
// shows), `fill` to cover the area (the overflow is for the caller's clip to
// cut), centred in both cases.
// An image or area that is empty, negative or not finite gives an empty result.
// Pure functions; any thread.

#include <QRectF>
#include <QSizeF>

namespace ImagePlacement {

enum class Mode { fit, fill };

// The factor that scales `image` into `box`; 0 for an empty image or box.
qreal scale(const QSizeF& image, const QSizeF& box, Mode mode = Mode::fit);
// The scaled size of `image`.
QSizeF size(const QSizeF& image, const QSizeF& box, Mode mode = Mode::fit);
// Where `image` lands in `area`, centred.
QRectF placed(const QSizeF& image, const QRectF& area, Mode mode = Mode::fit);

}  // namespace ImagePlacement
