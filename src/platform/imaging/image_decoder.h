#pragma once

// Bounded, oriented decoding of image files: the entry points of the image services.
//
// Every function here is thread-safe and keeps no state between calls; they are meant to be
// called from many worker threads at once. Results are 8-bit BGR Mats, oriented, row 0 at the
// top (see ImageResult). Nothing is written to stdout/stderr by these functions themselves.

#include "platform/imaging/image_result.h"

#include <QRectF>
#include <QString>

#include <cstddef>

namespace imaging {

// Decodes an ordinary image file (JPEG, HEIF/HEIC, PNG, TIFF or WebP), recognised by its content,
// never by its name; any other content (SVG, BMP, GIF…) is refused without reaching a decoder. The image
// comes out with its orientation applied (EXIF orientation; for HEIF the container's transformations) and,
// when maxLongSide > 0, a long side of at most maxLongSide (never enlarged): JPEG through libjpeg-turbo's DCT
// scaling to the smallest of 1/8, 1/4, 1/2, 1 at or above the bound, then an area resize; WebP through
// libwebp's rescaler; other formats at full size, then an area resize. maxLongSide <= 0 decodes at full size;
// requests above kMaxRequestedSide are clamped. Images whose decoded buffer would exceed kMaxDecodedPixels
// are refused, and so are files whose decoding would need far more working memory than the image (a header
// that lies about the size, a chunk longer than the file, a progressive JPEG whose coefficients exceed the
// budget, a TIFF strip or tile too large to hold). Errors: cannotReadFile (missing, a folder,
// unreadable), cannotDecodeImage (anything else).
ImageResult decodeImage(const QString& path, int maxLongSide);

// One rectangle of an ordinary image file held in memory, with its orientation applied: `region`
// is in fractions (0…1) of the upright image. Only JPEG files are read this way (see
// decodeJpegRegion: the smallest DCT scale at which the rectangle's long side reaches
// `minLongSide`, and only its rows and columns transformed); any other format gives
// cannotDecodeImage, so that a caller falls back to an image it already has. Thread-safe.
ImageResult decodeImageRegion(const QByteArray& bytes, const QRectF& region, int minLongSide);

// Same as decodeImage, for bytes already in memory.
ImageResult decodeImageData(const QByteArray& bytes, int maxLongSide);

// A display image (thumbnail or preview) of long side at most maxPixelSize with the orientation
// applied. For a RAW file (`isRaw`, decided by the caller from the file name) this is its
// embedded preview when that is at least maxPixelSize long, otherwise a half-size development,
// otherwise whatever preview there is, otherwise decodeImage of the file; for other files it is
// decodeImage.
ImageResult thumbnail(const QString& path, int maxPixelSize, bool isRaw);

// The spare image memory (spare_image_memory.h) that decodeImage(path, maxLongSide) takes for this
// file, from its header alone: `count` blocks of `bytes` each, held at once. A JPEG whose decode
// holds a rendering of at least kSpareBlockMinBytes takes a block for it, and one (orientation 7:
// two) for its result turned by the EXIF orientation when that rendering is the result; any other
// file, and a JPEG decoded through a band, takes none ({0, 0}). Thread-safe.
struct SpareMemoryNeed {
    std::size_t bytes = 0;
    int count = 0;
};
SpareMemoryNeed spareMemoryOfDecode(const QString& path, int maxLongSide);

}  // namespace imaging
