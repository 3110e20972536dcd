/*
 * Bridges cv::Mat and QImage in both directions: toQImage lends the Mat's pixels to a QImage
 * without copying, and toBgrMat copies any QImage into a new continuous BGR Mat.
 */
#include "platform/imaging/qimage_conversion.h"

#include <cstring>

namespace imaging {

QImage toQImage(const cv::Mat& image) {
    if (image.empty() || image.dims != 2) return {};
    QImage::Format format;
    if (image.type() == CV_8UC3)
        format = QImage::Format_BGR888;
    else if (image.type() == CV_8UC1)
        format = QImage::Format_Grayscale8;
    else
        return {};
    auto* keeper = new cv::Mat(image);  // shares the buffer and holds a reference to it
    // The Mat's step is passed as the QImage stride, so padded rows line up, and the cleanup
    // function deletes the heap Mat once no QImage shares the buffer.
    return QImage(
        static_cast<const uchar*>(keeper->data), keeper->cols, keeper->rows,
        static_cast<qsizetype>(keeper->step), format, [](void* m) { delete static_cast<cv::Mat*>(m); },
        keeper);
}

cv::Mat toBgrMat(const QImage& image) {
    if (image.isNull()) return {};
    const QImage bgr =
        image.format() == QImage::Format_BGR888 ? image : image.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull()) return {};
    cv::Mat out(bgr.height(), bgr.width(), CV_8UC3);
    const std::size_t rowBytes = static_cast<std::size_t>(bgr.width()) * 3;
    // Rows go one by one because QImage pads each scan line to 4 bytes (5 pixels: 16 bytes, not
    // 15).
    for (int y = 0; y < bgr.height(); ++y) std::memcpy(out.ptr(y), bgr.constScanLine(y), rowBytes);
    return out;
}

}  // namespace imaging
