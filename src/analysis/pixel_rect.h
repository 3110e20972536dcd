#pragma once

// Rectangle helpers for cropping the analysis image (pixels, origin top-left).

#include <QRectF>
#include <opencv2/core/mat.hpp>
#include <optional>

namespace PixelRect {

// The rectangle with min/max edges sorted; nothing when an edge is not finite.
std::optional<QRectF> normalized(const QRectF& rect);
// The smallest rectangle with integer edges that contains `rect`.
QRectF roundedOutward(const QRectF& rect);
// `rect` intersected with (0, 0, image width, image height); nothing when the
// intersection is empty.
std::optional<QRectF> clipped(const QRectF& rect, const cv::Mat& image);
// The part of the image inside `rect` (rounded outward, shares the pixels);
// nothing when no part of the rectangle lies inside the image.
std::optional<cv::Mat> crop(const cv::Mat& image, const QRectF& rect);

}  // namespace PixelRect
