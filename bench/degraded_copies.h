#pragma once

// Degraded copies of photos for the measuring tools: blur, noise, exposure and
// compression, each reproducible (noise from a seeded generator).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace DegradedCopies {

inline cv::Mat gaussianBlur(const cv::Mat& image, double sigma) {
    cv::Mat out;
    sigma = std::max(0.3, sigma);
    cv::GaussianBlur(image, out, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
    return out;
}

// A horizontal streak of `length` pixels (made odd).
inline cv::Mat motionBlur(const cv::Mat& image, int length) {
    length = std::max(1, length) | 1;
    const cv::Mat kernel = cv::Mat::ones(1, length, CV_32F) / double(length);
    cv::Mat out;
    cv::filter2D(image, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    return out;
}

inline cv::Mat noise(const cv::Mat& image, double sigma, std::uint64_t seed) {
    cv::Mat grain(image.size(), CV_16SC(image.channels()));
    cv::RNG rng(seed * 7919 + 13);
    rng.fill(grain, cv::RNG::NORMAL, 0, sigma);
    cv::Mat wide, out;
    image.convertTo(wide, CV_16S);
    wide += grain;
    wide.convertTo(out, CV_8U);
    return out;
}

// Every level times `factor`, clipped: under-exposure below 1, over-exposure above.
inline cv::Mat gain(const cv::Mat& image, double factor) {
    cv::Mat out;
    image.convertTo(out, -1, factor, 0);
    return out;
}

inline cv::Mat jpeg(const cv::Mat& image, int quality) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

}  // namespace DegradedCopies
