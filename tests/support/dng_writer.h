#pragma once

// Minimal DNG files for tests, written with libtiff: a 16-bit RGGB Bayer mosaic of the quadrant
// pattern (see image_fixtures.h), DNGVersion 1.4, with an optional embedded preview.

#include <QString>

namespace test_support {

struct DngLayout {
    int width = 640;  // sensor size, even numbers
    int height = 480;
    int orientation = 1;          // TIFF Orientation of the file (1…8)
    int previewLongSide = 0;      // 0: no embedded preview
    bool previewAsJpeg = true;    // JPEG-compressed preview (as cameras write) or uncompressed RGB
    bool truncatePixels = false;  // headers intact, but only 16 bytes of the mosaic stored
};

// Writes the file; true on success. The preview shows the same quadrant pattern, scaled so that
// its long side is previewLongSide.
bool writeDng(const QString& path, const DngLayout& layout);

}  // namespace test_support
