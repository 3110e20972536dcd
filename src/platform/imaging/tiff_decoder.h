#pragma once

// TIFF decoding with libtiff, band by band, for images above Qt's allocation limit.

#include "platform/imaging/image_result.h"

#include <QByteArray>

#include <cstdint>

namespace imaging {

// Largest buffer one strip or tile may need decoded as RGBA; files whose strips or tiles are larger
// are refused rather than inflated into one buffer. As much as Qt's reader allowed for a whole image,
// so every TIFF written in a single strip that it read is still read.
inline constexpr std::int64_t kMaxTiffChunkBytes = 128 * 1024 * 1024;

// Decodes the first image of a TIFF held in memory to 8-bit BGR in its stored orientation (the
// caller applies the orientation), reading one strip or tile band at a time: the working memory is
// the result plus one band. Refused (cannotDecodeImage): more than kMaxDecodedPixels, a strip or
// tile above kMaxTiffChunkBytes, anything libtiff cannot read. Thread-safe; silent.
ImageResult decodeTiff(const QByteArray& bytes);

}  // namespace imaging
