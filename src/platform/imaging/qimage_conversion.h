#pragma once

// Conversions between the decoders' cv::Mat (8-bit BGR) and QImage, for the UI edge.

#include <QImage>

#include <opencv2/core/mat.hpp>

namespace imaging {

// Wraps an 8-bit BGR (CV_8UC3) or gray (CV_8UC1) Mat in a QImage without copying pixels
// (Format_BGR888 / Format_Grayscale8). The QImage keeps the Mat's buffer alive and is read-only
// over it: writing to the QImage detaches into a private copy. The caller must not write to the
// Mat's pixels afterwards (the decoders never do). Any other Mat type gives a null QImage.
// Thread-safe; the QImage may be passed to any thread.
QImage toQImage(const cv::Mat& image);

// Copies a QImage of any format into a new 8-bit BGR Mat (alpha dropped). Null image: empty Mat.
cv::Mat toBgrMat(const QImage& image);

}  // namespace imaging
