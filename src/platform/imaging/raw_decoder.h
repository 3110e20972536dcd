#pragma once

// Camera RAW files with LibRaw: embedded previews and reduced-size development.

#include "platform/imaging/image_result.h"

#include <QString>

namespace imaging {

// The embedded preview of a RAW file (the largest LibRaw finds), oriented by the RAW's own orientation and
// area-resized to a long side of at most maxLongSide (0: as stored). cannotDecodeImage when
// the file has no usable preview. Thread-safe: one LibRaw instance per call.
ImageResult rawEmbeddedPreview(const QString& path, int maxLongSide);

// Develops the RAW data at `scale` of the sensor's full size (0 < scale <= 1; other values are
// clamped into that range): LibRaw's half-size development when scale <= 0.5, a full
// development otherwise, then an area resize to floor(side * scale). Camera white balance,
// sRGB output, orientation applied. Thread-safe: one LibRaw instance per call.
ImageResult developRaw(const QString& path, double scale);

}  // namespace imaging
