#pragma once

// JPEG decoding with libjpeg-turbo, scaled in the DCT when a bounded size is asked for.

#include "platform/imaging/image_result.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace imaging {

struct JpegDecodeOptions {
    // Long side wanted; the DCT scale is the smallest of 1/8, 1/4, 1/2 and 1 (the scales with
    // SIMD inverse transforms) whose output long side is at least this, and the result is then
    // area-resized to at most this. 0: full size.
    int maxLongSide = 0;
};

// Decodes the pixels of a complete JPEG stream held in memory, as stored: the EXIF orientation is
// the caller's to apply (see readExifOrientation). Thread-safe (no shared state). A corrupt
// stream gives cannotDecodeImage; a truncated one whose header is intact decodes with the
// missing rows filled in by the decoder. Nothing is written to stdout/stderr.
ImageResult decodeJpeg(const std::uint8_t* data, std::size_t size, const JpegDecodeOptions& options);

// Decodes one rectangle of a JPEG stream, as stored (no orientation): `x`, `y`, `width`, `height`
// are fractions (0…1) of the stored image. The DCT scale is the smallest of 1/8, 1/4, 1/2 and 1
// at which the rectangle's long side is at least `minLongSide` pixels (1 when none is), and only
// the rows and the columns (to the next 8 × 8 block) of the rectangle are transformed; the rows
// above it are skipped without transforming them. The result is the rectangle at that scale,
// never resized. Refused (cannotDecodeImage) like decodeJpeg, and also for an empty rectangle
// and for CMYK files. Thread-safe.
ImageResult decodeJpegRegion(const std::uint8_t* data, std::size_t size, double x, double y, double width,
                             double height, int minLongSide);

// Decodes a JPEG file read in small pieces straight to its final size: the DCT-scaled rows go
// through the area resize as they come out, so neither the file nor a larger rendering is ever
// held whole. Gives exactly the pixels decodeJpeg of the file's bytes gives, and `orientation`
// the EXIF orientation readExifOrientation gives (1 when absent or damaged; from the file's
// first Exif APP1 segment). Thread-safe. cannotReadFile when the file cannot be opened or read.
ImageResult decodeJpegFile(const QString& path, const JpegDecodeOptions& options, int& orientation);

// What decodeJpegFile(path, options, …) will make, read from the file's header alone. Sizes are
// empty (and the orientation 1) for a file whose header cannot be read or that decodeJpegFile
// would refuse. Thread-safe.
struct JpegRendering {
    cv::Size held;        // the rendering held whole: the result, or what an area resize then
                          // reads whole; empty when the rows are shrunk as they come out
    cv::Size result;      // the size of the result
    int orientation = 1;  // EXIF orientation (1 when absent or damaged)
};
JpegRendering jpegFileRendering(const QString& path, const JpegDecodeOptions& options);

}  // namespace imaging
