#include "platform/imaging/image_decoder.h"

#include "platform/imaging/heif_decoder.h"
#include "platform/imaging/image_metadata.h"
#include "platform/imaging/image_scaling.h"
#include "platform/imaging/imaging_init.h"
#include "platform/imaging/jpeg_decoder.h"
#include "platform/imaging/orientation.h"
#include "platform/imaging/png_decoder.h"
#include "platform/imaging/qimage_conversion.h"
#include "platform/imaging/raw_decoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>

namespace imaging {
namespace {

// Files above this size are not read into memory.
constexpr qint64 kMaxFileBytes = qint64{2} * 1024 * 1024 * 1024;

int clampRequest(int maxLongSide) {
    return maxLongSide <= 0 ? 0 : std::min(maxLongSide, kMaxRequestedSide);
}

bool isJpeg(const QByteArray& bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// A read-only buffer that refuses seeks past its end quietly (QBuffer warns on each), as damaged
// TIFF files ask for them.
class QuietBuffer final : public QBuffer {
  public:
    using QBuffer::QBuffer;
    bool seek(qint64 pos) override { return pos >= 0 && pos <= size() && QBuffer::seek(pos); }
};

// TIFF, WebP and the rest: Qt's readers (their diagnostics go through Qt's logging), or OpenCV
// for images above Qt's own allocation limit, which is lower than ours. The header is read first
// so that nothing is allocated for an image above the pixel cap.
ImageResult decodeGeneric(const QByteArray& bytes, int maxLongSide) {
    QByteArray data = bytes;  // shallow; QBuffer needs a non-const array
    QuietBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return ImageResult::failure(ImagingError::cannotDecodeImage);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64{size.width()} * size.height() > kMaxDecodedPixels)
        return ImageResult::failure(ImagingError::cannotDecodeImage);

    // libwebp decodes straight to a reduced size (area-averaging rescaler); other formats decode
    // whole and are reduced below.
    const int longSide = std::max(size.width(), size.height());
    if (maxLongSide > 0 && longSide > maxLongSide && reader.format() == "webp") {
        const auto scaled = [&](int side) {
            return std::max(1, static_cast<int>(qint64{side} * maxLongSide / longSide));
        };
        reader.setScaledSize(QSize(scaled(size.width()), scaled(size.height())));
    }
    // Qt refuses images above its allocation limit; those go to OpenCV directly.
    const qint64 qtLimitBytes = qint64{QImageReader::allocationLimit()} * 1024 * 1024;
    const QSize decodeSize = reader.scaledSize().isValid() ? reader.scaledSize() : size;
    const bool beyondQtLimit =
        qtLimitBytes > 0 && qint64{decodeSize.width()} * decodeSize.height() * 4 > qtLimitBytes;
    cv::Mat bgr;
    if (!beyondQtLimit) {
        QImage qimage;
        if (reader.read(&qimage)) bgr = toBgrMat(qimage);
    } else {
        try {
            const cv::Mat encoded(1, static_cast<int>(std::min<qsizetype>(bytes.size(), INT32_MAX)), CV_8UC1,
                                  const_cast<char*>(bytes.constData()));
            bgr = cv::imdecode(encoded, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
        } catch (...) {
            bgr.release();
        }
    }
    if (bgr.empty() || bgr.type() != CV_8UC3) return ImageResult::failure(ImagingError::cannotDecodeImage);
    bgr = scaleToFit(bgr, maxLongSide);
    return ImageResult::success(applyOrientation(bgr, readExifOrientation(bytes)));
}

}  // namespace

ImageResult decodeImageData(const QByteArray& bytes, int maxLongSide) {
    ensureImagingInitialized();
    maxLongSide = clampRequest(maxLongSide);
    if (bytes.size() < 8) return ImageResult::failure(ImagingError::cannotDecodeImage);
    if (isJpeg(bytes)) {
        JpegDecodeOptions options;
        options.maxLongSide = maxLongSide;
        ImageResult jpeg = decodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size()), options);
        if (!jpeg) return jpeg;
        return ImageResult::success(applyOrientation(jpeg.image, readExifOrientation(bytes)));
    }
    if (looksLikeHeif(bytes)) return decodeHeif(bytes, maxLongSide);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (looksLikePng(raw, static_cast<std::size_t>(bytes.size()))) {
        ImageResult png = decodePng(raw, static_cast<std::size_t>(bytes.size()));
        if (!png) return png;
        return ImageResult::success(
            applyOrientation(scaleToFit(png.image, maxLongSide), readExifOrientation(bytes)));
    }
    return decodeGeneric(bytes, maxLongSide);
}

ImageResult decodeImage(const QString& path, int maxLongSide) {
    const QFileInfo info(path);
    if (!info.isFile()) return ImageResult::failure(ImagingError::cannotReadFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ImageResult::failure(ImagingError::cannotReadFile);
    const qint64 size = file.size();
    if (size <= 0 || size > kMaxFileBytes) return ImageResult::failure(ImagingError::cannotDecodeImage);
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size && bytes.isEmpty()) return ImageResult::failure(ImagingError::cannotReadFile);
    return decodeImageData(bytes, maxLongSide);
}

ImageResult thumbnail(const QString& path, int maxPixelSize, bool isRaw) {
    maxPixelSize = clampRequest(maxPixelSize);
    if (!isRaw) return decodeImage(path, maxPixelSize);

    ImageResult preview = rawEmbeddedPreview(path, maxPixelSize);
    if (preview && (maxPixelSize == 0 || std::max(preview.image.cols, preview.image.rows) >= maxPixelSize))
        return preview;
    if (!preview && preview.error == ImagingError::cannotReadFile) return preview;
    ImageResult developed = developRaw(path, 0.5);
    if (developed) return ImageResult::success(scaleToFit(developed.image, maxPixelSize));
    if (preview) return preview;
    return decodeImage(path, maxPixelSize);
}

}  // namespace imaging
