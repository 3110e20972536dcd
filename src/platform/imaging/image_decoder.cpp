/*
 * Decodes image files and bytes into upright BGR Mats by sniffing the format and dispatching to a
 * decoder. JPEG and WebP scale inside the decoder, while PNG and TIFF decode at full size and are
 * scaled afterwards. EXIF orientation is applied last, except for HEIF. Files on disk that are
 * JPEG are decoded by path rather than read whole. thumbnail prefers a RAW file's embedded preview
 * and falls back to developing the file.
 */
#include "platform/imaging/image_decoder.h"

#include "platform/imaging/heif_decoder.h"
#include "platform/imaging/image_format.h"
#include "platform/imaging/image_metadata.h"
#include "platform/imaging/image_scaling.h"
#include "platform/imaging/imaging_init.h"
#include "platform/imaging/jpeg_decoder.h"
#include "platform/imaging/orientation.h"
#include "platform/imaging/png_decoder.h"
#include "platform/imaging/raw_decoder.h"
#include "platform/imaging/spare_image_memory.h"
#include "platform/imaging/tiff_decoder.h"
#include "platform/imaging/webp_decoder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace imaging {
namespace {

// Files above this size are not read into memory.
constexpr qint64 kMaxFileBytes = qint64{2} * 1024 * 1024 * 1024;

// A value of zero or less means full size, so -5 gives 0. Larger requests are capped at
// kMaxRequestedSide.
int clampRequest(int maxLongSide) {
    return maxLongSide <= 0 ? 0 : std::min(maxLongSide, kMaxRequestedSide);
}

}  // namespace

ImageResult decodeImageData(const QByteArray& bytes, int maxLongSide) {
    ensureImagingInitialized();
    maxLongSide = clampRequest(maxLongSide);
    // Fewer than 8 bytes fail before the format is sniffed.
    if (bytes.size() < 8) return ImageResult::failure(ImagingError::cannotDecodeImage);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    const ImageFormat format = sniffImageFormat(bytes);
    switch (format) {
        case ImageFormat::jpeg: {
            JpegDecodeOptions options;
            options.maxLongSide = maxLongSide;
            ImageResult jpeg = decodeJpeg(raw, size, options);
            // A failure is passed on with its own error.
            if (!jpeg) return jpeg;
            return ImageResult::success(applyOrientation(jpeg.image, readExifOrientation(bytes)));
        }
        case ImageFormat::heif:
            // Returned as decodeHeif gives it, with no orientation step here.
            return decodeHeif(bytes, maxLongSide);
        case ImageFormat::png: {
            ImageResult png = decodePng(raw, size);
            if (!png) return png;
            // Scaled before turning, so a quarter turn swaps width and height but keeps the long
            // side at most maxLongSide.
            return ImageResult::success(
                applyOrientation(scaleToFit(png.image, maxLongSide), readExifOrientation(bytes)));
        }
        case ImageFormat::tiff: {
            ImageResult tiff = decodeTiff(bytes);
            if (!tiff) return tiff;
            return ImageResult::success(
                applyOrientation(scaleToFit(tiff.image, maxLongSide), readExifOrientation(bytes)));
        }
        case ImageFormat::webp: {
            ImageResult webp = decodeWebp(bytes, maxLongSide);
            if (!webp) return webp;
            return ImageResult::success(applyOrientation(webp.image, readExifOrientation(bytes)));
        }
        case ImageFormat::unsupported:
            break;
    }
    return ImageResult::failure(ImagingError::cannotDecodeImage);
}

ImageResult decodeImageRegion(const QByteArray& bytes, const QRectF& region, int minLongSide) {
    ensureImagingInitialized();
    if (bytes.size() < 8 || sniffImageFormat(bytes) != ImageFormat::jpeg)
        return ImageResult::failure(ImagingError::cannotDecodeImage);
    // Clipped to the unit square, for example (0.8, 0, 0.5, 0.5) becomes (0.8, 0, 0.2, 0.5). A
    // region wholly outside fails.
    const QRectF upright = region.intersected(QRectF(0, 0, 1, 1));
    if (upright.isEmpty()) return ImageResult::failure(ImagingError::cannotDecodeImage);
    // The upright rectangle in the stored image's fractions: orientation o shows stored point
    // (s, t) at upright (u, v); each case gives s and t from u and v.
    const int orientation = readExifOrientation(bytes);
    const auto stored = [orientation](double u, double v) {
        switch (orientation) {
            case 2:
                return QPointF(1 - u, v);
            case 3:
                return QPointF(1 - u, 1 - v);
            case 4:
                return QPointF(u, 1 - v);
            case 5:
                return QPointF(v, u);
            case 6:
                return QPointF(v, 1 - u);
            case 7:
                return QPointF(1 - v, 1 - u);
            case 8:
                return QPointF(1 - v, u);
            default:
                return QPointF(u, v);
        }
    };
    // Both corners are mapped and the result normalized because the mapping can swap them. With
    // orientation 6, upright (0,0)–(0.5,1) maps to stored (0,1) and (1,0.5), which gives x 0–1 and
    // y 0.5–1.
    const QRectF s =
        QRectF(stored(upright.left(), upright.top()), stored(upright.right(), upright.bottom())).normalized();
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    ImageResult jpeg = decodeJpegRegion(raw, static_cast<std::size_t>(bytes.size()), s.x(), s.y(), s.width(),
                                        s.height(), minLongSide);
    if (!jpeg) return jpeg;
    // The stored region is decoded, then turned upright with the same orientation.
    return ImageResult::success(applyOrientation(jpeg.image, orientation));
}

ImageResult decodeImage(const QString& path, int maxLongSide) {
    const QFileInfo info(path);
    // A missing path or a directory is reported as unreadable, not as undecodable.
    if (!info.isFile()) return ImageResult::failure(ImagingError::cannotReadFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ImageResult::failure(ImagingError::cannotReadFile);
    const qint64 size = file.size();
    // Empty files and files over 2 GiB fail as undecodable without being read.
    if (size <= 0 || size > kMaxFileBytes) return ImageResult::failure(ImagingError::cannotDecodeImage);
    // peek leaves the file position untouched, so readAll below still starts at the first byte.
    if (size >= 8 && sniffImageFormat(file.peek(16)) == ImageFormat::jpeg) {
        // Read in pieces and decoded straight to its size: the same pixels and orientation as
        // decodeImageData of the file's bytes, without holding the file or a larger rendering.
        file.close();
        ensureImagingInitialized();
        JpegDecodeOptions options;
        options.maxLongSide = clampRequest(maxLongSide);
        // Starts at 1, the upright value, and decodeJpegFile sets it from the file.
        int orientation = 1;
        ImageResult jpeg = decodeJpegFile(path, options, orientation);
        if (!jpeg) return jpeg;
        return ImageResult::success(applyOrientation(jpeg.image, orientation));
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size && bytes.isEmpty()) return ImageResult::failure(ImagingError::cannotReadFile);
    return decodeImageData(bytes, maxLongSide);
}

// Returns an empty need for a file that cannot be opened or is not a JPEG.
SpareMemoryNeed spareMemoryOfDecode(const QString& path, int maxLongSide) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || sniffImageFormat(file.peek(16)) != ImageFormat::jpeg) return {};
    file.close();
    ensureImagingInitialized();
    JpegDecodeOptions options;
    options.maxLongSide = clampRequest(maxLongSide);
    const JpegRendering rendering = jpegFileRendering(path, options);
    // The held rendering is counted at 3 bytes per pixel, so 4000×3000 gives 36,000,000 bytes.
    // Anything below kSpareBlockMinBytes needs nothing.
    const std::size_t bytes = static_cast<std::size_t>(rendering.held.area()) * 3;
    if (rendering.held.empty() || bytes < kSpareBlockMinBytes) return {};
    int count = 1;
    // One block, plus one more when the result has the held size and orientation is 2–8, and two
    // more for orientation 7.
    if (rendering.result == rendering.held && rendering.orientation >= 2 && rendering.orientation <= 8)
        count += rendering.orientation == 7 ? 2 : 1;
    return SpareMemoryNeed{bytes, count};
}

ImageResult thumbnail(const QString& path, int maxPixelSize, bool isRaw) {
    maxPixelSize = clampRequest(maxPixelSize);
    if (!isRaw) return decodeImage(path, maxPixelSize);

    ImageResult preview = rawEmbeddedPreview(path, maxPixelSize);
    // The preview is kept when full size was asked for or its long side reaches the request, for
    // example 1600 for a request of 1024.
    if (preview && (maxPixelSize == 0 || std::max(preview.image.cols, preview.image.rows) >= maxPixelSize))
        return preview;
    // An unreadable file stops here rather than being developed.
    if (!preview && preview.error == ImagingError::cannotReadFile) return preview;
    // Develops at a factor of 0.5, then scales to the request.
    ImageResult developed = developRaw(path, 0.5);
    if (developed) return ImageResult::success(scaleToFit(developed.image, maxPixelSize));
    // A smaller preview is returned when developing fails, and decodeImage is the last resort.
    if (preview) return preview;
    return decodeImage(path, maxPixelSize);
}

}  // namespace imaging
