/*
 * Turns a floating rectangle that may be flipped or partly outside the image into a pixel crop.
 * crop chains the steps: normalized sorts the edges, clipped intersects the result with the image,
 * and roundedOutward widens it to whole pixels. The result is a cv::Mat region that shares the
 * image's pixels.
 */
#include "analysis/pixel_rect.h"

#include <algorithm>
#include <cmath>

namespace PixelRect {

std::optional<QRectF> normalized(const QRectF& rect) {
    const double x0 = rect.x();
    const double y0 = rect.y();
    // The far edges come from width and height, so a negative size flips them: x=10 with width -4
    // gives left 6 and width 4.
    const double x1 = rect.x() + rect.width();
    const double y1 = rect.y() + rect.height();
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return std::nullopt;
    const double left = std::min(x0, x1);
    const double top = std::min(y0, y1);
    return QRectF(left, top, std::max(x0, x1) - left, std::max(y0, y1) - top);
}

QRectF roundedOutward(const QRectF& rect) {
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top);
}

std::optional<QRectF> clipped(const QRectF& rect, const cv::Mat& image) {
    const auto r = normalized(rect);
    if (!r) return std::nullopt;
    const double left = std::max(r->left(), 0.0);
    const double top = std::max(r->top(), 0.0);
    const double right = std::min(r->right(), static_cast<double>(image.cols));
    const double bottom = std::min(r->bottom(), static_cast<double>(image.rows));
    // The negated comparisons also reject a zero-width or zero-height intersection.
    if (!(right > left) || !(bottom > top)) return std::nullopt;
    return QRectF(left, top, right - left, bottom - top);
}

std::optional<cv::Mat> crop(const cv::Mat& image, const QRectF& rect) {
    const auto inside = clipped(rect, image);
    if (!inside) return std::nullopt;
    // Within 0 … cols/rows after clipping, so the conversions are exact and safe.
    const QRectF r = roundedOutward(*inside);
    const int x = static_cast<int>(r.left());
    const int y = static_cast<int>(r.top());
    // For example, a clipped left edge of 2.3 and right edge of 5.7 become 2 and 6, giving w=4;
    // the min keeps the width within the columns left after x.
    const int w = std::min(static_cast<int>(r.width()), image.cols - x);
    const int h = std::min(static_cast<int>(r.height()), image.rows - y);
    if (w <= 0 || h <= 0) return std::nullopt;
    // A cv::Mat region refers to the same pixel buffer as image, without copying.
    return image(cv::Rect(x, y, w, h));
}

}  // namespace PixelRect
