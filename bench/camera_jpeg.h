#pragma once

// Camera-like 24-megapixel JPEGs for the decode and analysis benchmarks: a
// picture redrawn at 6000 × 4000, sensor-like grain (luminance and a little
// chroma) added so the file compresses as a camera's does (about 1.5 bits per
// pixel at quality 92, 4:2:0), and the EXIF fields a camera writes.

#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

#include "support/image_fixtures.h"

namespace camera_jpeg {

inline constexpr int kWidth = 6000;
inline constexpr int kHeight = 4000;

// `source` (8-bit BGR) cropped to 3:2 around its middle and redrawn at 6000 × 4000 with grain.
// `seed` varies the grain.
inline cv::Mat cameraLike(const cv::Mat& source, int seed) {
    const double aspect = double(kWidth) / kHeight;
    cv::Rect crop(0, 0, source.cols, source.rows);
    if (double(source.cols) / source.rows > aspect) {
        crop.width = std::max(1, int(source.rows * aspect));
        crop.x = (source.cols - crop.width) / 2;
    } else {
        crop.height = std::max(1, int(source.cols / aspect));
        crop.y = (source.rows - crop.height) / 2;
    }
    cv::Mat image;
    cv::resize(source(crop), image, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_CUBIC);
    cv::RNG rng(std::uint64_t(0x5eed0000u) + std::uint64_t(seed));
    cv::Mat luma(kHeight, kWidth, CV_16SC1);
    rng.fill(luma, cv::RNG::NORMAL, 0, 4.0);
    cv::Mat chroma(kHeight, kWidth, CV_16SC3);
    rng.fill(chroma, cv::RNG::NORMAL, 0, 1.5);
    cv::Mat wide;
    image.convertTo(wide, CV_16SC3);
    cv::Mat lumaBgr;
    cv::merge(std::vector<cv::Mat>{luma, luma, luma}, lumaBgr);
    wide += lumaBgr + chroma;
    wide.convertTo(image, CV_8UC3);
    return image;
}

// A smooth, photo-like picture (no source needed): blurred colour fields.
inline cv::Mat smoothScene(int seed) {
    cv::Mat small(kHeight / 16, kWidth / 16, CV_8UC3);
    cv::RNG rng(std::uint64_t(0xc0ffee00u) + std::uint64_t(seed));
    rng.fill(small, cv::RNG::UNIFORM, 0, 255);
    cv::GaussianBlur(small, small, cv::Size(0, 0), 5);
    return small;
}

// Writes the camera-like JPEG with a capture date and an orientation; true on success.
inline bool write(const QString& path, const cv::Mat& image, int orientation = 1) {
    test_support::ExifFields exif;
    exif.orientation = orientation;
    exif.dateTimeOriginal = QStringLiteral("2024:05:18 16:02:31");
    exif.dateTime = exif.dateTimeOriginal;
    return test_support::writeImage(path, image, exif);
}

}  // namespace camera_jpeg
