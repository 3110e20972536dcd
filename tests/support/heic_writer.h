#pragma once

// HEIC files for tests, encoded with libheif (x265).

#include <QByteArray>
#include <QString>

#include <opencv2/core/mat.hpp>

namespace test_support {

struct HeicLayout {
    int orientation = 1;  // stored as irot/imir transformations (1…8); the pixels are stored turned back
    QByteArray exif;      // TIFF-structured EXIF block to attach (see exifBlock()), or none
    int quality = 90;
};

// Encodes `upright` (8-bit BGR, as it should be displayed) and writes the file; true on success.
// With an orientation other than 1 the coded pixels are `upright` turned by the inverse
// transformation, so that a reader applying the file's transformations gets `upright` back.
bool writeHeic(const QString& path, const cv::Mat& upright, const HeicLayout& layout = {});

}  // namespace test_support
