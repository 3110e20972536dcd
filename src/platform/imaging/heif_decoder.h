#pragma once

// HEIF/HEIC decoding with libheif.

#include "platform/imaging/image_result.h"

#include <QByteArray>

namespace imaging {

// Decodes the primary image of a HEIF file held in memory, with the container's transformations
// (crop, rotation, mirror) applied by libheif. The EXIF orientation inside the file is not applied
// again: in HEIF the transformations are authoritative and already turn the image upright.
// The result is area-resized to a long side of at most maxLongSide (0: full size).
// Thread-safe: one decoding context per call.
ImageResult decodeHeif(const QByteArray& bytes, int maxLongSide);

// True when the bytes start like an ISO-BMFF file of a HEIF/AVIF brand.
bool looksLikeHeif(const QByteArray& bytes);

}  // namespace imaging
