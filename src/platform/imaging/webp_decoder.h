#pragma once

// WebP decoding with libwebp, scaled inside the decoder when a bounded size is asked for.

#include "platform/imaging/image_result.h"

#include <QByteArray>

namespace imaging {

// Decodes a WebP held in memory to 8-bit BGR (transparency dropped), its long side at most
// maxLongSide (0: full size): libwebp's own area-averaging rescaler decodes straight to that
// size. No orientation is applied. Thread-safe; silent.
ImageResult decodeWebp(const QByteArray& bytes, int maxLongSide);

}  // namespace imaging
